/*
 * Serves the status line and its two entries from the announcer's current text. No switch between
 * the entries is stored: each works out from that text whether it is showing, and the line's own
 * text is taken from the one that is.
 */
#include "screen/qt/AccessibleStatusLine.h"

#include "screen/Descriptions.h"
#include "screen/qt/QtText.h"

#include <algorithm>

namespace screen {

namespace {

// The window's whole area on the screen, where its status line is read.
QRect windowArea(const GameWindow* window)
{
    return window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect();
}

} // namespace

QString StatusEntryItem::text(QAccessible::Text t) const
{
    if (!m_window || t != QAccessible::Name)
        return {};
    return m_holds == Holds::Rules ? toQString(kGameHelp) : m_window->announcer().text();
}

QRect StatusEntryItem::rect() const
{
    return windowArea(m_window);
}

QAccessible::State StatusEntryItem::state() const
{
    QAccessible::State s;
    const bool announced = m_window && !m_window->announcer().text().isEmpty();
    // With no announcement yet, announced is false: the rules entry compares false with false and
    // shows, the announcement entry compares false with true and hides. Once there is text, the
    // two swap.
    s.invisible = !m_window || !m_window->isVisible() || announced != (m_holds == Holds::Announcement);
    return s;
}

// Reports the whole text as one run without attributes; the end is never before the offset asked
// for.
QString StatusLineItem::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
}

QString StatusLineItem::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? toQString(kStatusLineName) : QString();
}

QRect StatusLineItem::rect() const
{
    return windowArea(m_window);
}

QAccessible::State StatusLineItem::state() const
{
    QAccessible::State s;
    s.invisible = !m_window || !m_window->isVisible();
    return s;
}

int StatusLineItem::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i] == child)
            return static_cast<int>(i);
    }
    return -1;
}

QString StatusLineItem::shownText() const
{
    // While the window is hidden both entries are invisible, so the text is empty and
    // characterCount() is 0.
    for (QAccessibleInterface* entry : m_entries) {
        if (entry && !entry->state().invisible)
            return entry->text(QAccessible::Name);
    }
    return {};
}

} // namespace screen
