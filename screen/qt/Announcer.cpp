#include "screen/qt/Announcer.h"

#include "screen/qt/AccessibleGameWindow.h"

#include <QAccessible>
#include <QWidget>

namespace screen {

void Announcer::announce(std::string_view text)
{
    m_text = toQString(text);
    auto* accessible = dynamic_cast<AccessibleGameWindow*>(QAccessible::queryAccessibleInterface(&m_window));
    if (!accessible || !accessible->notification())
        return;
    // The notification's new name keeps a reader's copy of the status line current. Orca 43
    // (with Qt 6.4) speaks the announcement when the notification shows; Orca 48 and later
    // speak an announcement event, which Qt has from 6.8 on, and would say the notification's
    // role and text a second time when it shows.
    QAccessibleEvent named(accessible->notification(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announced(&m_window, m_text);
    QAccessible::updateAccessibility(&announced);
#else
    QAccessibleEvent shown(accessible->notification(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

} // namespace screen
