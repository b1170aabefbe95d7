/*
 * Presents the game window to Qt's accessibility layer as its child widgets followed by items for
 * what is only painted. The constructor registers the items with Qt and keeps their ids, which the
 * child lookups turn back into interfaces. A map shared by the whole process leads from a window
 * to its interface, so the items can be released while the window still stands.
 */
#include "screen/qt/AccessibleGameWindow.h"

#include "screen/Descriptions.h"
#include "screen/qt/AccessibleSceneItems.h"
#include "screen/qt/AccessibleStatusLine.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtText.h"

#include <utility>

namespace screen {

AccessibleGameWindow::AccessibleGameWindow(GameWindow* window)
    : QAccessibleWidget(window, QAccessible::Window)
    , m_window(window)
{
    // Lets of() find this interface without asking Qt; the destructor takes the entry out again.
    liveInterfaces()[window] = this;
    for (int n = 1; n <= kRunnerCount; ++n)
        add(new SceneItem(window, {runnerElement(n)}, QAccessible::Graphic, toQString(runnerName(n)),
                          toQString(runnerDescription(n))));
    std::vector<std::size_t> bars;
    for (int k = 0; k < kGateBarCount; ++k)
        bars.push_back(gateBarElement(k));
    add(new SceneItem(window, std::move(bars), QAccessible::Graphic, toQString(kGateName),
                      toQString(kGateDescription)));
    add(new SceneItem(window, {lineElement(Line::Finish)}, QAccessible::Graphic, toQString(kFinishLineName),
                      toQString(kFinishLineDescription)));
    const std::size_t goal = elementOf({Item::GoalSign});
    add(new SceneItem(window, {goal}, QAccessible::StaticText, toQString(kLayout[goal].caption),
                      toQString(kGoalDescription)));
    const std::size_t marker = elementOf({Item::StretchMarker});
    add(new SceneItem(window, {marker}, QAccessible::StaticText, toQString(kLayout[marker].caption),
                      toQString(kStretchMarkerDescription)));
    // The status line comes first because both entries take it as their parent, then learns of
    // them through setEntries(). The entries' ids stay out of m_ids, since they are children of
    // the status line and not of the window.
    auto* statusLine = new StatusLineItem(window);
    auto* rules = new StatusEntryItem(window, statusLine, StatusEntryItem::Holds::Rules);
    m_notification = new StatusEntryItem(window, statusLine, StatusEntryItem::Holds::Announcement);
    statusLine->setEntries(rules, m_notification);
    m_entryIds
        = {QAccessible::registerAccessibleInterface(rules), QAccessible::registerAccessibleInterface(m_notification)};
    add(statusLine);
}

AccessibleGameWindow::~AccessibleGameWindow()
{
    // If releaseItems() has already run, this finds no ids left to delete.
    releaseItems();
    liveInterfaces().erase(m_window);
}

AccessibleGameWindow* AccessibleGameWindow::of(const GameWindow& window)
{
    const auto found = liveInterfaces().find(&window);
    return found == liveInterfaces().end() ? nullptr : found->second;
}

void AccessibleGameWindow::releaseItems()
{
    m_notification = nullptr;
    // The entries go before m_ids, which holds their parent. Each exchange empties the member
    // before the first deletion, so no id is deleted twice, and childCount() no longer counts the
    // items while they go.
    for (QAccessible::Id id : std::exchange(m_entryIds, {}))
        QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::exchange(m_ids, {}))
        QAccessible::deleteAccessibleInterface(id);
}

QString AccessibleGameWindow::text(QAccessible::Text t) const
{
    return t == QAccessible::Help ? toQString(kGameHelp) : QAccessibleWidget::text(t);
}

QAccessibleInterface* AccessibleGameWindow::child(int index) const
{
    // Widgets take the first indexes and items follow in the order they were added: with 10
    // widgets, index 12 is m_ids[2]. An index past the last item gives null.
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const auto item = static_cast<std::size_t>(index - widgets);
    return item < m_ids.size() ? QAccessible::accessibleInterface(m_ids[item]) : nullptr;
}

int AccessibleGameWindow::indexOfChild(const QAccessibleInterface* child) const
{
    // Mirrors child(): an item's index is its place in m_ids plus the number of widgets.
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (QAccessible::accessibleInterface(m_ids[i]) == child)
            return QAccessibleWidget::childCount() + static_cast<int>(i);
    }
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* AccessibleGameWindow::childAt(int x, int y) const
{
    QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y);
    // A plain widget such as the track has the role Client, so a hit on it goes on to the items,
    // while a button is returned at once.
    if (widget && widget->role() != QAccessible::Client)
        return widget;
    for (QAccessible::Id id : m_ids) {
        QAccessibleInterface* item = QAccessible::accessibleInterface(id);
        // The status line's rectangle is the whole window, so it would claim each point that no
        // other item covers.
        if (item && item->role() != QAccessible::StatusBar && !item->state().invisible && item->rect().contains(x, y))
            return item;
    }
    return widget;
}

std::unordered_map<const GameWindow*, AccessibleGameWindow*>& AccessibleGameWindow::liveInterfaces()
{
    static std::unordered_map<const GameWindow*, AccessibleGameWindow*> interfaces;
    return interfaces;
}

} // namespace screen
