/*
 * Gets the program's folder from Qt, as UTF-8.
 */
#include "screen/qt/ProgramFolder.h"

#include <QCoreApplication>

namespace screen {

std::string programFolder()
{
    // The QCoreApplication must exist before this call.
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace screen
