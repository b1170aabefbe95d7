#pragma once

// The painted scene to a screen reader: the runners, the gate, the finish line and the
// markers, which are no widgets, as accessible children of the game window with their places.

#include "screen/qt/GameWindow.h"

#include <QAccessible>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <vector>

namespace screen {

// A child of the game window that is no widget, so has no QObject and no children of its
// own; the window's interface owns its id.
class LeafItem : public QAccessibleInterface {
public:
    explicit LeafItem(GameWindow* window)
        : m_window(window)
    {
    }

    bool isValid() const override { return !m_window.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QPointer<GameWindow> m_window;
};

// One thing of the painted scene, made of one or more layout elements (the gate is eleven
// bars).
class SceneItem final : public LeafItem {
public:
    SceneItem(GameWindow* window, std::vector<std::size_t> elements, QAccessible::Role role, QString name,
              QString description);

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override;

private:
    bool shown() const;

    std::vector<std::size_t> m_elements;
    QAccessible::Role m_role;
    QString m_name;
    QString m_description;
};

} // namespace screen
