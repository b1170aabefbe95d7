#include "screen/qt/Accessibility.h"

#include "screen/Descriptions.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtText.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <memory>
#include <vector>

namespace screen {

namespace {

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
    QWindow* window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_window.data()); }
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
              QString description)
        : LeafItem(window)
        , m_elements(std::move(elements))
        , m_role(role)
        , m_name(std::move(name))
        , m_description(std::move(description))
    {
    }

    QString text(QAccessible::Text t) const override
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

    QRect rect() const override
    {
        if (!m_window)
            return {};
        QRect area;
        for (std::size_t element : m_elements) {
            const QRect r = toPixels(m_window->scene().rect(element));
            // A line's rectangle has no width; it covers one column of pixels.
            area |= kLayout[element].kind == Kind::Line ? r.adjusted(0, 0, 1, 1) : r;
        }
        return {m_window->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !shown();
        return s;
    }

private:
    bool shown() const
    {
        if (!m_window || !m_window->isVisible())
            return false;
        for (std::size_t element : m_elements) {
            if (m_window->scene().visible(element))
                return true;
        }
        return false;
    }

    std::vector<std::size_t> m_elements;
    QAccessible::Role m_role;
    QString m_name;
    QString m_description;
};

// The newest announcement, as a notification that shows each time it is told.
class NotificationItem final : public LeafItem {
public:
    using LeafItem::LeafItem;

    QString text(QAccessible::Text t) const override
    {
        if (!m_window)
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_window->announcer().text();
        case QAccessible::Description:
            return toQString(kAnnouncementName);
        default:
            return {};
        }
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_window || m_window->announcer().text().isEmpty();
        return s;
    }
};

// The game window: a named frame whose children are its buttons, then the painted scene in
// lane order, then the notification.
class AccessibleGameWindow final : public QAccessibleWidget {
public:
    explicit AccessibleGameWindow(GameWindow* window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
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
        m_notification = new NotificationItem(window);
        add(m_notification);
    }

    ~AccessibleGameWindow() override
    {
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* notification() const { return m_notification; }

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(m_ids.size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto item = static_cast<std::size_t>(index - widgets);
        return item < m_ids.size() ? QAccessible::accessibleInterface(m_ids[item]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_ids.size(); ++i) {
            if (QAccessible::accessibleInterface(m_ids[i]) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    // Buttons lie above the painted scene, and a runner above the track it stands on.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* button = QAccessibleWidget::childAt(x, y))
            return button;
        for (QAccessible::Id id : m_ids) {
            QAccessibleInterface* item = QAccessible::accessibleInterface(id);
            if (item && !item->state().invisible && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }

private:
    void add(QAccessibleInterface* item) { m_ids.push_back(QAccessible::registerAccessibleInterface(item)); }

    std::vector<QAccessible::Id> m_ids;
    QAccessibleInterface* m_notification = nullptr;
};

QAccessibleInterface* gameWindowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(GameWindow::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleGameWindow(static_cast<GameWindow*>(object));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&gameWindowFactory);
        return true;
    }();
    (void)installed;
}

void describeForAccessibility(GameWindow& window)
{
    window.setAccessibleName(toQString(kApplicationTitle));
    window.setAccessibleDescription(toQString(kGameDescription));
    window.button(Button::Start)->setAccessibleDescription(toQString(kStartDescription));
    window.button(Button::Quit)->setAccessibleDescription(toQString(kQuitDescription));
    for (int n = 1; n <= kRunnerCount; ++n)
        window.option(n)->setAccessibleDescription(toQString(kOptionDescription));
}

void Announcer::announce(std::string_view text)
{
    m_text = toQString(text);
    auto* accessible = dynamic_cast<AccessibleGameWindow*>(QAccessible::queryAccessibleInterface(&m_window));
    if (!accessible)
        return;
    QAccessibleEvent named(accessible->notification(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(accessible->notification(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace screen
