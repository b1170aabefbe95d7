/*
 * Two event filters, on the window and on its Start button, feed one eventFilter, which tells them
 * apart by the watched object and lets every event through.
 */
#include "screen/qt/WindowWatcher.h"

#include "screen/Descriptions.h"
#include "screen/qt/AccessibleMessage.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtText.h"

#include <QChildEvent>
#include <QMessageBox>
#include <QPushButton>

namespace screen {

WindowWatcher::WindowWatcher(GameWindow& window)
    : QObject(&window)
    , m_frame(window)
    , m_start(window.button(Button::Start))
    , m_announcer(window.announcer())
{
    window.installEventFilter(this);
    m_start->installEventFilter(this);
    // isHidden() asks about the button alone; isVisible() would also be false while the window
    // itself is not yet shown.
    describe(!m_start->isHidden());
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_frame && event->type() == QEvent::ChildPolished) {
        // ChildPolished comes once the box is fully constructed; at ChildAdded this cast could
        // still give null.
        auto* box = qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child());
        if (box && !box->property(kSaidAfterText).isValid())
            box->setProperty(kSaidAfterText, m_announcer.takeAfterNextMessage());
    } else if (watched == m_start && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        describe(event->type() == QEvent::ShowToParent);
    }
    return false;
}

void WindowWatcher::describe(bool startShows)
{
    m_frame.setAccessibleDescription(startShows ? toQString(kGameDescription) : QString());
}

} // namespace screen
