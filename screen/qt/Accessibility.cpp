#include "screen/qt/Accessibility.h"

#include "screen/Descriptions.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtText.h"

#include <QAccessibleWidget>
#include <QChildEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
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

// The window's whole area on the screen, where its status line is read.
QRect windowArea(const GameWindow* window)
{
    return window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect();
}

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

    QString text(QAccessible::Text t) const override
    {
        if (!m_window || t != QAccessible::Name)
            return {};
        return m_holds == Holds::Rules ? toQString(kGameHelp) : m_window->announcer().text();
    }
    QRect rect() const override { return windowArea(m_window); }
    QAccessible::Role role() const override
    {
        return m_holds == Holds::Rules ? QAccessible::StaticText : QAccessible::Notification;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const bool announced = m_window && !m_window->announcer().text().isEmpty();
        s.invisible = !m_window || !m_window->isVisible() || announced != (m_holds == Holds::Announcement);
        return s;
    }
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
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return {};
    }

    void setEntries(QAccessibleInterface* rules, QAccessibleInterface* announcement)
    {
        m_entries = {rules, announcement};
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? toQString(kStatusLineName) : QString();
    }
    QRect rect() const override { return windowArea(m_window); }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_window || !m_window->isVisible();
        return s;
    }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < 2 ? m_entries[static_cast<std::size_t>(index)] : nullptr;
    }
    int childCount() const override { return 2; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i] == child)
                return static_cast<int>(i);
        }
        return -1;
    }

private:
    QString shownText() const
    {
        for (QAccessibleInterface* entry : m_entries) {
            if (entry && !entry->state().invisible)
                return entry->text(QAccessible::Name);
        }
        return {};
    }

    std::array<QAccessibleInterface*, 2> m_entries{};
};

// The game window: a named frame whose children are its buttons and its track, then the
// painted scene in lane order, then the status line with the notification. Its description is
// one sentence; how a race goes is its help.
class AccessibleGameWindow final : public QAccessibleWidget {
public:
    explicit AccessibleGameWindow(GameWindow* window)
        : QAccessibleWidget(window, QAccessible::Window)
        , m_window(window)
    {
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
        auto* statusLine = new StatusLineItem(window);
        auto* rules = new StatusEntryItem(window, statusLine, StatusEntryItem::Holds::Rules);
        m_notification = new StatusEntryItem(window, statusLine, StatusEntryItem::Holds::Announcement);
        statusLine->setEntries(rules, m_notification);
        m_entryIds = {QAccessible::registerAccessibleInterface(rules),
                      QAccessible::registerAccessibleInterface(m_notification)};
        add(statusLine);
    }

    ~AccessibleGameWindow() override
    {
        releaseItems();
        liveInterfaces().erase(m_window);
    }

    static AccessibleGameWindow* of(const GameWindow& window)
    {
        const auto found = liveInterfaces().find(&window);
        return found == liveInterfaces().end() ? nullptr : found->second;
    }

    // Deletes the items of the scene and the status line, children before parents: a bridge
    // that hears of an item's end may still ask it for its parent. Qt deletes the window's
    // interface itself with the window's QWidget.
    void releaseItems()
    {
        m_notification = nullptr;
        for (QAccessible::Id id : std::exchange(m_entryIds, {}))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::exchange(m_ids, {}))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Help ? toQString(kGameHelp) : QAccessibleWidget::text(t);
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

    // Buttons lie above the painted scene, and a runner or the track's furniture above the
    // track it stands on.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y);
        if (widget && widget->role() != QAccessible::Client)
            return widget;
        for (QAccessible::Id id : m_ids) {
            QAccessibleInterface* item = QAccessible::accessibleInterface(id);
            if (item && item->role() != QAccessible::StatusBar && !item->state().invisible
                && item->rect().contains(x, y))
                return item;
        }
        return widget;
    }

private:
    void add(QAccessibleInterface* item) { m_ids.push_back(QAccessible::registerAccessibleInterface(item)); }

    // The interface Qt made for each window, while it lasts: the window asks for it as it goes,
    // and asking Qt would make one where there is none.
    static std::unordered_map<const GameWindow*, AccessibleGameWindow*>& liveInterfaces()
    {
        static std::unordered_map<const GameWindow*, AccessibleGameWindow*> interfaces;
        return interfaces;
    }

    const GameWindow* m_window;
    std::vector<QAccessible::Id> m_ids;
    QAccessibleInterface* m_notification = nullptr;
    std::array<QAccessible::Id, 2> m_entryIds{};
};

// The property of a message box that holds what it says after its own text.
constexpr char kSaidAfterText[] = "horseraceSaidAfterText";

// A message box as a dialog, not an alert: a reader says the window's name and the whole
// message, with what the game adds after its text, without calling it a warning.
class AccessibleMessage final : public QAccessibleWidget {
public:
    explicit AccessibleMessage(QMessageBox* box)
        : QAccessibleWidget(box, QAccessible::Dialog)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const QMessageBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return box->windowTitle();
        case QAccessible::Description:
            return spokenMessage(box->text(), box->property(kSaidAfterText).toString());
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// Keeps what the window tells a reader in step with the game: the window is described while
// Start shows, so that the description is heard as the game opens and not each time the window
// comes back from a message; and each message box the window opens is handed what the
// announcer has for it, once it is made and before it shows.
class WindowWatcher final : public QObject {
public:
    explicit WindowWatcher(GameWindow& window)
        : QObject(&window)
        , m_frame(window)
        , m_start(window.button(Button::Start))
        , m_announcer(window.announcer())
    {
        window.installEventFilter(this);
        m_start->installEventFilter(this);
        describe(!m_start->isHidden());
    }

protected:
    // Also called while the window is being destroyed, when it is a GameWindow no more: only
    // its QWidget and the Start button are asked for anything then.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_frame && event->type() == QEvent::ChildPolished) {
            auto* box = qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child());
            if (box && !box->property(kSaidAfterText).isValid())
                box->setProperty(kSaidAfterText, m_announcer.takeAfterNextMessage());
        } else if (watched == m_start
                   && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
            describe(event->type() == QEvent::ShowToParent);
        }
        return false;
    }

private:
    void describe(bool startShows)
    {
        m_frame.setAccessibleDescription(startShows ? toQString(kGameDescription) : QString());
    }

    QWidget& m_frame;
    QWidget* m_start;
    Announcer& m_announcer;
};

QAccessibleInterface* gameWindowFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(GameWindow::staticMetaObject.className()))
        return new AccessibleGameWindow(static_cast<GameWindow*>(object));
    if (className == QLatin1String(QMessageBox::staticMetaObject.className()))
        return new AccessibleMessage(static_cast<QMessageBox*>(object));
    return nullptr;
}

// Where the track lies between its rails, on the window.
QRect trackRect(const GameWindow& window)
{
    return toPixels(window.scene().rect(elementOf({Item::UpperRail})))
        | toPixels(window.scene().rect(elementOf({Item::LowerRail})));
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
    window.button(Button::Start)->setAccessibleDescription(toQString(kStartDescription));
    window.button(Button::Quit)->setAccessibleDescription(toQString(kQuitDescription));
    for (int n = 1; n <= kRunnerCount; ++n)
        window.option(n)->setAccessibleDescription(toQString(kOptionDescription));

    // The track takes the focus whenever the window is given it, as when the option that
    // held it vanishes at the gate: a reader says its name alone, where the window would be
    // read with its description again. It paints nothing and lets every click through, and
    // Tab passes it by.
    auto* track = new QWidget(&window);
    track->setObjectName(QStringLiteral("track"));
    track->setAccessibleName(toQString(kTrackName));
    track->setAttribute(Qt::WA_TransparentForMouseEvents);
    track->setFocusPolicy(Qt::NoFocus);
    track->setGeometry(trackRect(window));
    window.setFocusProxy(track);
    new WindowWatcher(window);
}

QString spokenMessage(const QString& text, const QString& after)
{
    if (after.isEmpty())
        return text;
    static const QString ends = QStringLiteral("。！？");
    const bool closed = !text.isEmpty() && ends.contains(text.back());
    return text + (closed ? QString() : QStringLiteral("。")) + after;
}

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

void releaseAccessibility(GameWindow& window)
{
    if (AccessibleGameWindow* accessible = AccessibleGameWindow::of(window))
        accessible->releaseItems();
}

} // namespace screen
