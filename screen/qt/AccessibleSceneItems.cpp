/*
 * Answers for painted things by reading the window's scene at each query, so places and visibility
 * follow a run without the items being told. Name, description and role are fixed at construction.
 * The window is held through a QPointer, which turns null when the window is destroyed.
 */
#include "screen/qt/AccessibleSceneItems.h"

#include "screen/qt/DevicePixels.h"

#include <QWindow>

namespace screen {

QWindow* LeafItem::window() const
{
    return m_window ? m_window->windowHandle() : nullptr;
}

QAccessibleInterface* LeafItem::parent() const
{
    return QAccessible::queryAccessibleInterface(m_window.data());
}

SceneItem::SceneItem(GameWindow* window, std::vector<std::size_t> elements, QAccessible::Role role, QString name,
                     QString description)
    : LeafItem(window)
    , m_elements(std::move(elements))
    , m_role(role)
    , m_name(std::move(name))
    , m_description(std::move(description))
{
}

QString SceneItem::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_name;
    case QAccessible::Description:
        return m_description;
    default:
        return {};
    }
}

QRect SceneItem::rect() const
{
    if (!m_window)
        return {};
    QRect area;
    // Hidden elements count too, so the area does not shrink when only some of them are hidden.
    for (std::size_t element : m_elements) {
        const QRect r = toPixels(m_window->scene().rect(element));
        // A line's rectangle has no width; it covers one column of pixels.
        area |= kLayout[element].kind == Kind::Line ? r.adjusted(0, 0, 1, 1) : r;
    }
    // Scene pixels are relative to the window, but accessibility rectangles are in screen
    // coordinates.
    return {m_window->mapToGlobal(area.topLeft()), area.size()};
}

QAccessible::State SceneItem::state() const
{
    QAccessible::State s;
    s.invisible = !shown();
    return s;
}

bool SceneItem::shown() const
{
    if (!m_window || !m_window->isVisible())
        return false;
    // One visible element is enough: the gate counts as shown until its last bar is hidden.
    for (std::size_t element : m_elements) {
        if (m_window->scene().visible(element))
            return true;
    }
    return false;
}

} // namespace screen
