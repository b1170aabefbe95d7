#pragma once

// The game window's status line to a screen reader: how a race goes before the first
// announcement, then the newest announcement as a notification that shows each time one is
// told.

#include "screen/qt/AccessibleSceneItems.h"

#include <array>

namespace screen {

// One of the two things the status line holds, the one showing at a time: how a race goes,
// until the first announcement; then the newest announcement, as a notification that shows
// each time one is told. Neither has a description: a reader says the text and nothing after.
class StatusEntryItem final : public LeafItem {
public:
    enum class Holds { Rules, Announcement };

    StatusEntryItem(GameWindow* window, QAccessibleInterface* statusLine, Holds holds)
        : LeafItem(window)
        , m_statusLine(statusLine)
        , m_holds(holds)
    {
    }

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override
    {
        return m_holds == Holds::Rules ? QAccessible::StaticText : QAccessible::Notification;
    }
    QAccessible::State state() const override;
    QAccessibleInterface* parent() const override { return m_statusLine; }

private:
    QAccessibleInterface* m_statusLine;
    Holds m_holds;
};

// The window's status line. A reader says a notification in a status line without a word for
// its role, and reads the line when asked (Orca: Insert+KP_Enter twice): how a race goes before
// the first announcement, the newest one after it. It lies over the whole window, so that a
// reader finds it on the screen, but is not what any point of the window is. Its text is the
// entry showing, for readers that read a status line's text rather than its children (Orca 48
// passes static text by).
class StatusLineItem final : public LeafItem, public QAccessibleTextInterface {
public:
    using LeafItem::LeafItem;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }

    // Read-only text with no caret and no selection.
    QString text(int startOffset, int endOffset) const override
    {
        return shownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void setEntries(QAccessibleInterface* rules, QAccessibleInterface* announcement)
    {
        m_entries = {rules, announcement};
    }

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override;
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < 2 ? m_entries[static_cast<std::size_t>(index)] : nullptr;
    }
    int childCount() const override { return 2; }
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QString shownText() const;

    std::array<QAccessibleInterface*, 2> m_entries{};
};

} // namespace screen
