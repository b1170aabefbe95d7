#include "screen/qt/QtShell.h"

#include "screen/Layout.h"
#include "screen/qt/QtText.h"
#include "screen/qt/UiFont.h"

#include <QEventLoop>
#include <QMessageBox>

namespace screen {

QtShell::QtShell(QWidget& window, std::function<void()> endProgram)
    : m_window(window)
    , m_endProgram(std::move(endProgram))
{
}

void QtShell::messageBox(std::string_view text)
{
    // The handler that was waiting in a box when the program ended runs on to its end; it
    // must not open another.
    if (m_ended)
        return;
    QMessageBox box(QMessageBox::NoIcon, toQString(kApplicationTitle), toQString(text), QMessageBox::Ok, &m_window);
    // In the captions' gothic: the system's default sans and its own Japanese fallback would
    // be two more font files to open for one line of text.
    box.setFont(uiFont(Font{}));
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    box.activateWindow();
    loop.exec();
}

void QtShell::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_endProgram)
        m_endProgram();
}

} // namespace screen
