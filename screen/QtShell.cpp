#include "screen/QtShell.h"

#include "screen/Layout.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace screen {

QtShell::QtShell(QWidget& window, std::function<void()> beforeEnd)
    : m_window(window)
    , m_beforeEnd(std::move(beforeEnd))
{
}

void QtShell::messageBox(std::string_view text)
{
    // The handler that was waiting in a box when the program ended runs on to its end; it
    // must not open another.
    if (m_ended)
        return;
    QMessageBox box(QMessageBox::NoIcon,
                    QString::fromUtf8(kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    &m_window);
    box.exec();
}

void QtShell::end()
{
    m_ended = true;
    if (m_beforeEnd)
        m_beforeEnd();
    QCoreApplication::exit(0);
}

} // namespace screen
