#pragma once

// The game window to a screen reader: a named frame whose children are its buttons and its
// track, then the painted scene in lane order, then the status line with the notification.
// Its description is one sentence; how a race goes is its help.

#include <QAccessibleWidget>

#include <array>
#include <unordered_map>
#include <vector>

namespace screen {

class GameWindow;

class AccessibleGameWindow final : public QAccessibleWidget {
public:
    explicit AccessibleGameWindow(GameWindow* window);
    ~AccessibleGameWindow() override;

    // The window's interface while Qt keeps one, without making one where there is none.
    static AccessibleGameWindow* of(const GameWindow& window);

    // Deletes the items of the scene and the status line, children before parents: a bridge
    // that hears of an item's end may still ask it for its parent. Qt deletes the window's
    // interface itself with the window's QWidget.
    void releaseItems();

    QString text(QAccessible::Text t) const override;

    QAccessibleInterface* notification() const { return m_notification; }

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(m_ids.size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // Buttons lie above the painted scene, and a runner or the track's furniture above the
    // track it stands on.
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    void add(QAccessibleInterface* item) { m_ids.push_back(QAccessible::registerAccessibleInterface(item)); }

    // The interface Qt made for each window, while it lasts: the window asks for it as it goes,
    // and asking Qt would make one where there is none.
    static std::unordered_map<const GameWindow*, AccessibleGameWindow*>& liveInterfaces();

    const GameWindow* m_window;
    std::vector<QAccessible::Id> m_ids;
    QAccessibleInterface* m_notification = nullptr;
    std::array<QAccessible::Id, 2> m_entryIds{};
};

} // namespace screen
