#include "screen/qt/QtShell.h"

#include "screen/Layout.h"
#include "screen/qt/QtText.h"
#include "screen/qt/UiFont.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace screen {

// A box that stays on the screen when answered, until the shell hides it: its buttons
// answer it and no longer close it. (QMessageBox closes itself on a button: on Qt 6.4 by
// closing its window, with no virtual call that could hold it; on 6.8 through done().)
class HeldMessageBox final : public QMessageBox {
public:
    HeldMessageBox(const QString& title, const QString& text, QWidget* parent)
        : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent)
    {
        auto* buttons = findChild<QDialogButtonBox*>();
        QObject::disconnect(buttons, &QDialogButtonBox::clicked, this, nullptr);
        QObject::connect(buttons, &QDialogButtonBox::clicked, this, [this] { emit finished(QMessageBox::Ok); });
    }
};

namespace {

// The box before leaves the screen once the next has the keyboard, so that the keyboard, and
// a screen reader with it, goes from one box straight to the next; a window manager that
// never hands the keyboard over leaves it a second at most.
void handOver(QMessageBox* before, QMessageBox* next)
{
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, before, [before, next](QWindow* focus) {
        if (focus && focus == next->windowHandle())
            before->hide();
    });
    QTimer::singleShot(std::chrono::seconds(1), before, &QWidget::hide);
}

} // namespace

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
    // The window deletes the box if it goes first.
    auto* box = new HeldMessageBox(toQString(kApplicationTitle), toQString(text), &m_window);
    // In the captions' gothic: the system's default sans and its own Japanese fallback would
    // be two more font files to open for one line of text.
    box->setFont(uiFont(Font{}, installedUiFamilies()));
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    if (m_answered)
        handOver(m_answered, box);
    m_showing = box;
    box->show();
    box->activateWindow();
    loop.exec();
    m_showing = nullptr;
    delete m_answered;
    // Nothing follows once the program is ending.
    if (m_ended) {
        delete box;
        return;
    }
    m_answered = box;
    // No box follows this one unless the handler that asked for it opens one at once; one
    // that none follows goes for good, with nothing to hand over to.
    QTimer::singleShot(0, &m_window, [this, box = QPointer<HeldMessageBox>(box)] {
        if (!m_showing)
            delete box;
    });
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
