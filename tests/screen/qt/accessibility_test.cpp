// The game window through Qt's accessibility layer, as a screen reader's bridge sees it: the
// named window, described while Start shows, the buttons' descriptions, the painted scene as
// children with their places, the announcements of a race, the messages and what they say,
// and where the focus goes when the options vanish.

#include "screen/Descriptions.h"
#include "screen/qt/DevicePixels.h"
#include "support/GameWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
using ::testing::ElementsAre;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts the widgets that take the focus, in order.
class FocusLog : public QObject {
public:
    FocusLog() { qApp->installEventFilter(this); }
    std::vector<QObject*> gained;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            gained.push_back(watched);
        return false;
    }
};

class AccessibilityTest : public GameWindowFixture {
protected:
    using GameWindowFixture::GameWindowFixture;

    QAccessibleInterface* form = nullptr;

    void SetUp() override
    {
        GameWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        form = QAccessible::queryAccessibleInterface(&window);
        ASSERT_NE(form, nullptr);
    }

    // The window's child of that role and name, or nullptr.
    QAccessibleInterface* child(QAccessible::Role role, const QString& name) const
    {
        for (int i = 0; i < form->childCount(); ++i) {
            QAccessibleInterface* c = form->child(i);
            if (c && c->role() == role && c->text(QAccessible::Name) == name)
                return c;
        }
        return nullptr;
    }

    // The window's status line, or nullptr.
    QAccessibleInterface* statusLine() const
    {
        for (int i = 0; i < form->childCount(); ++i) {
            if (QAccessibleInterface* c = form->child(i); c && c->role() == QAccessible::StatusBar)
                return c;
        }
        return nullptr;
    }

    // The status line's entry of that role, or nullptr.
    QAccessibleInterface* statusEntry(QAccessible::Role role) const
    {
        QAccessibleInterface* line = statusLine();
        for (int i = 0; line && i < line->childCount(); ++i) {
            if (QAccessibleInterface* c = line->child(i); c && c->role() == role)
                return c;
        }
        return nullptr;
    }

    QAccessibleInterface* notification() const { return statusEntry(QAccessible::Notification); }

    QWidget* track() const { return window.findChild<QWidget*>(QStringLiteral("track")); }

    void runUntilFinished()
    {
        runWithEvents(time, game.clock(), time.now() + 60s,
                      [this] { return game.race().phase() == race::Phase::Finished; });
    }

    QRect globalPixels(std::size_t element) const
    {
        const QRect r = screen::toPixels(window.scene().rect(element));
        return {window.mapToGlobal(r.topLeft()), r.size()};
    }
};

TEST_F(AccessibilityTest, TheWindowIsANamedFrameThatSaysWhatTheGameIsInOneSentenceWhileStartShows)
{
    EXPECT_EQ(form->role(), QAccessible::Window);
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("競馬予想"));
    EXPECT_EQ(form->text(QAccessible::Description), QStringLiteral("９頭の競馬で一着の馬を予想するゲームです。"));
    // How a race goes is there for a reader that asks.
    EXPECT_EQ(form->text(QAccessible::Help), q(screen::kGameHelp));
    // The caption is the game's own text and stays.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));

    // From Start on, the window coming back from a message is read by its name alone.
    QTest::keyClick(window.button(screen::Button::Start), Qt::Key_Return);
    EXPECT_EQ(form->text(QAccessible::Description), QString());
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("競馬予想"));
    EXPECT_EQ(form->text(QAccessible::Help), q(screen::kGameHelp));
}

TEST_F(AccessibilityTest, ButtonsSayWhatPressingOrChoosingThemMeans)
{
    QAccessibleInterface* start = child(QAccessible::Button, QStringLiteral("スタート"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(QAccessible::Description), q(screen::kStartDescription));
    EXPECT_TRUE(start->state().focused);
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(window.option(n));
        EXPECT_EQ(option->role(), QAccessible::RadioButton);
        EXPECT_EQ(option->text(QAccessible::Description), q(screen::kOptionDescription));
        // The whole place takes the click, so that is what a reader is given.
        EXPECT_EQ(option->rect(), globalPixels(screen::optionElement(n))) << "option " << n;
    }
}

TEST_F(AccessibilityTest, EveryRunnerIsAnImageWithItsNumberCoatAndHeadGearAtItsPicturesPlace)
{
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        QAccessibleInterface* runner = child(QAccessible::Graphic, q(screen::runnerName(n)));
        ASSERT_NE(runner, nullptr) << "runner " << n;
        const screen::RunnerLook& look = screen::kRunnerLooks[static_cast<std::size_t>(n - 1)];
        const QString description = runner->text(QAccessible::Description);
        EXPECT_TRUE(description.startsWith(q(screen::kLayout[screen::optionElement(n)].caption))) << "runner " << n;
        EXPECT_TRUE(description.contains(q(screen::coatName(look.coat)))) << "runner " << n;
        EXPECT_TRUE(description.contains(q(screen::headGearName(look.gear)))) << "runner " << n;
        EXPECT_EQ(runner->rect(), globalPixels(screen::runnerElement(n))) << "runner " << n;
        EXPECT_FALSE(runner->state().invisible) << "runner " << n;
        EXPECT_EQ(runner->parent(), form);
        EXPECT_EQ(form->child(form->indexOfChild(runner)), runner);
    }
}

TEST_F(AccessibilityTest, ARunnersPlaceFollowsItAcrossTheTrack)
{
    QAccessibleInterface* runner = child(QAccessible::Graphic, q(screen::runnerName(4)));
    ASSERT_NE(runner, nullptr);
    game.scene().setRunnerLeft(4, 6000);
    EXPECT_EQ(runner->rect(), globalPixels(screen::runnerElement(4)));
    EXPECT_EQ(runner->rect().left(), window.mapToGlobal(QPoint(400, 0)).x());
    // The runner lies above the track it stands on; the track is there between the runners.
    EXPECT_EQ(form->childAt(runner->rect().center().x(), runner->rect().center().y()), runner);
    QAccessibleInterface* ground = QAccessible::queryAccessibleInterface(track());
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(form->childAt(runner->rect().right() + 20, runner->rect().center().y()), ground);
}

TEST_F(AccessibilityTest, TheTrackFurnitureIsThereToo)
{
    EXPECT_NE(child(QAccessible::Graphic, q(screen::kGateName)), nullptr);
    EXPECT_NE(child(QAccessible::Graphic, q(screen::kFinishLineName)), nullptr);
    EXPECT_NE(child(QAccessible::StaticText, QStringLiteral("GOAL")), nullptr);
    EXPECT_NE(child(QAccessible::StaticText, QStringLiteral("２")), nullptr);
    // A one-pixel line still has a place a reader can point at.
    EXPECT_EQ(child(QAccessible::Graphic, q(screen::kFinishLineName))->rect().width(), 1);
}

// The bridge hears of each announcement through the notification's name and showing state
// (the AT-SPI test listens to them); here, what the notification says at each moment. It
// stands in the window's status line and says its text with nothing after it.
TEST_F(AccessibilityTest, StartTheGateAndTheEndOfTheRaceAreEachAnnouncedInTurn)
{
    MessageBoxAnswerer answerer;
    QAccessibleInterface* told = notification();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->state().invisible) << "nothing to tell at launch";
    EXPECT_EQ(told->text(QAccessible::Name), QString());
    EXPECT_EQ(told->parent(), statusLine());
    EXPECT_EQ(told->parent()->child(told->parent()->indexOfChild(told)), told);
    EXPECT_EQ(told->parent()->parent(), form);

    QTest::keyClick(window.button(screen::Button::Start), Qt::Key_Return);
    EXPECT_FALSE(told->state().invisible);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceStart));
    EXPECT_EQ(told->text(QAccessible::Description), QString());

    runClock(time, game.clock(), time.now() + 8900ms);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceStart)) << "the gate is still shut";
    runClock(time, game.clock(), time.now() + 200ms);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceGateOpen));
    EXPECT_TRUE(child(QAccessible::Graphic, q(screen::kGateName))->state().invisible);

    runUntilFinished();
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceFinished));
    EXPECT_EQ(told->text(QAccessible::Description), QString());
    EXPECT_EQ(answerer.texts.size(), 2u) << "the messages are read as messages of their own";
}

// The status line a reader reads when asked: how a race goes until the first announcement,
// then the newest one; on the screen over the whole window, where a reader looks for it, but
// not what any point of the window is.
TEST_F(AccessibilityTest, TheStatusLineHoldsTheRulesUntilTheFirstAnnouncementThenTheNewest)
{
    QAccessibleInterface* line = statusLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("案内"));
    EXPECT_EQ(line->parent(), form);
    EXPECT_FALSE(line->state().invisible);
    EXPECT_EQ(line->rect(), QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    EXPECT_EQ(line->childCount(), 2);
    QAccessibleInterface* rules = statusEntry(QAccessible::StaticText);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->text(QAccessible::Name), q(screen::kGameHelp));
    EXPECT_EQ(rules->text(QAccessible::Description), QString());
    EXPECT_FALSE(rules->state().invisible);
    EXPECT_EQ(rules->parent(), line);
    EXPECT_EQ(line->child(line->indexOfChild(rules)), rules);
    EXPECT_TRUE(notification()->state().invisible);
    EXPECT_NE(form->childAt(line->rect().center().x(), line->rect().center().y()), line);

    // Its text, for readers that read a status line's text: what it shows.
    QAccessibleTextInterface* shown = line->textInterface();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(0, shown->characterCount()), q(screen::kGameHelp));

    QTest::keyClick(window.button(screen::Button::Start), Qt::Key_Return);
    EXPECT_TRUE(rules->state().invisible);
    EXPECT_FALSE(notification()->state().invisible);
    EXPECT_EQ(notification()->rect(), line->rect());
    EXPECT_EQ(shown->text(0, shown->characterCount()), q(screen::kAnnounceStart));
}

using MessagesTest = WholeRace<AccessibilityTest>;

// Each message is a dialog, read whole; only a verdict says the pick after its text, once for
// each runner of a dead heat, while the box itself shows its text alone.
TEST_P(MessagesTest, EveryMessageIsADialogAndEveryVerdictSaysThePickAfterItsText)
{
    MessageBoxAnswerer answerer;
    QTest::mouseClick(window.option(6), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runUntilFinished();

    ASSERT_FALSE(answerer.texts.empty());
    ASSERT_EQ(answerer.texts.size() % 2, 0u) << "a pair of messages for each winner";
    if (GetParam().draws == Draws::Scripted) {
        ASSERT_EQ(answerer.texts.size(), 2 * GetParam().winners);
    }
    EXPECT_THAT(answerer.roles, ::testing::Each(QAccessible::Dialog));
    EXPECT_THAT(answerer.titles, ::testing::Each(std::string("競馬予想")));
    bool hit = false;
    for (std::size_t i = 0; i < answerer.texts.size(); i += 2) {
        EXPECT_EQ(answerer.spoken[i], answerer.texts[i]) << "the winner's message " << i / 2;
        const std::string& verdict = answerer.texts[i + 1];
        if (verdict == "予想的中！") {
            hit = true;
            EXPECT_EQ(answerer.spoken[i + 1], "予想的中！予想は６番でした。");
        } else {
            EXPECT_EQ(verdict, "予想はずれ");
            EXPECT_EQ(answerer.spoken[i + 1], "予想はずれ。予想は６番でした。");
        }
    }
    if (GetParam().draws == Draws::Scripted) {
        EXPECT_TRUE(hit) << "runner 6 shares the win";
    }
}

INSTANTIATE_TEST_SUITE_P(Races, MessagesTest,
                         ::testing::Values(WholeRaceCase{"Seeded", Draws::Seeded, 0},
                                           WholeRaceCase{"WholeFieldDeadHeat", Draws::Scripted, 9}),
                         [](const ::testing::TestParamInfo<WholeRaceCase>& info) { return info.param.name; });

TEST_F(AccessibilityTest, WithNoPickTheVerdictSaysSo)
{
    MessageBoxAnswerer answerer;
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runUntilFinished();
    ASSERT_GE(answerer.spoken.size(), 2u);
    EXPECT_EQ(answerer.spoken[1], answerer.texts[1] + "。予想はありませんでした。");
}

TEST_F(AccessibilityTest, WhenTheFocusedOptionVanishesAtTheGateTheTrackTakesTheFocusReadByItsNameAlone)
{
    QTest::mouseClick(window.option(3), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    window.option(3)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.option(3));
    FocusLog log;

    runClock(time, game.clock(), time.now() + 9100ms);
    ASSERT_NE(track(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), track());
    // One move, to the track: not one to each option on its way out, nor to the window.
    EXPECT_THAT(log.gained, ElementsAre(track()));
    QAccessibleInterface* ground = QAccessible::queryAccessibleInterface(track());
    EXPECT_EQ(ground->role(), QAccessible::Client);
    EXPECT_EQ(ground->text(QAccessible::Name), QStringLiteral("コース"));
    EXPECT_EQ(ground->text(QAccessible::Description), QString());
    EXPECT_TRUE(ground->state().focused);
    EXPECT_EQ(ground->parent(), form);
    // It lies on the track, between the rails.
    const QRect rails = screen::toPixels(window.scene().rect(screen::elementOf({screen::Item::UpperRail})))
        | screen::toPixels(window.scene().rect(screen::elementOf({screen::Item::LowerRail})));
    EXPECT_EQ(ground->rect(), QRect(window.mapToGlobal(rails.topLeft()), rails.size()));
    // Every button is hidden now: Tab finds none of them.
    QTest::keyClick(track(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), track());
}

// The track lies over the scene; clicks go through it to what is under it, and the window
// looks the same with it as without it.
TEST_F(AccessibilityTest, TheTrackTakesNoClickAndShowsNothing)
{
    ASSERT_NE(track(), nullptr);
    EXPECT_EQ(track()->focusPolicy(), Qt::NoFocus) << "Tab passes it by";
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(window.childAt(window.option(n)->geometry().center()), window.option(n)) << "option " << n;
    const QPoint onTrack = track()->geometry().center();
    EXPECT_EQ(window.childAt(onTrack), nullptr) << "the window itself takes a click on the track";

    const QImage with = window.grab().toImage();
    track()->hide();
    const QImage without = window.grab().toImage();
    track()->show();
    EXPECT_EQ(with, without);
}

// The track shows nothing, so its taking the focus or giving it up repaints nothing under
// it: the scene is repainted only where something in it changed.
TEST_F(AccessibilityTest, TheFocusComingToTheTrackOrLeavingItRepaintsNoneOfTheScene)
{
    ASSERT_NE(track(), nullptr);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    // Where the window and the track are painted from now on, in the window's pixels.
    class PaintLog : public QObject {
    public:
        QRegion painted;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(watched);
                painted
                    |= static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
            }
            return false;
        }
    } log;
    window.installEventFilter(&log);
    track()->installEventFilter(&log);

    QPushButton* start = window.button(screen::Button::Start);
    ASSERT_EQ(QApplication::focusWidget(), start);
    window.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), track());
    start->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), start);

    // Start, outside the track, shows the focus leaving it and coming back.
    EXPECT_TRUE(log.painted.intersects(start->geometry())) << "no paint event seen at all";
    EXPECT_FALSE(log.painted.intersects(track()->geometry()))
        << "repainted on the track: " << log.painted.intersected(track()->geometry()).boundingRect().width() << "x"
        << log.painted.intersected(track()->geometry()).boundingRect().height();
}

TEST_F(AccessibilityTest, AfterTheRaceQuitTakesTheFocusFromTheTrackAndTabKeepsIt)
{
    MessageBoxAnswerer answerer;
    window.option(5)->setFocus();
    QTest::keyClick(window.option(5), Qt::Key_Space);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runUntilFinished();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), window.button(screen::Button::Quit));
    // The one control left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.button(screen::Button::Quit));
    QTest::keyClick(window.button(screen::Button::Quit), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ended, 1);
}

// Every deletion Qt's accessibility cache logs, with whether the window was still a
// GameWindow then. Qt 6.4 to 6.11 log each one as "delete - id: <id> ..." under
// qt.accessibility.cache.
class CacheDeletions {
public:
    explicit CacheDeletions(const QWidget& window)
    {
        s_log = this;
        s_window = &window;
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.cache.debug=true"));
        m_previous = qInstallMessageHandler(&CacheDeletions::handle);
    }
    ~CacheDeletions()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_log = nullptr;
    }
    CacheDeletions(const CacheDeletions&) = delete;
    CacheDeletions& operator=(const CacheDeletions&) = delete;

    struct Deletion {
        QAccessible::Id id;
        bool windowWhole;
    };
    std::vector<Deletion> deleted;

    // Where the interface went in the order of deletions; -1 if it never did.
    int place(QAccessible::Id id) const
    {
        for (std::size_t i = 0; i < deleted.size(); ++i) {
            if (deleted[i].id == id)
                return static_cast<int>(i);
        }
        return -1;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        static const QRegularExpression deletion(QStringLiteral("delete - id: *(\\d+)"));
        if (!s_log || qstrcmp(context.category, "qt.accessibility.cache") != 0)
            return;
        if (const QRegularExpressionMatch m = deletion.match(message); m.hasMatch())
            s_log->deleted.push_back(
                {m.captured(1).toUInt(), s_window->metaObject() == &screen::GameWindow::staticMetaObject});
    }

    static inline CacheDeletions* s_log = nullptr;
    static inline const QWidget* s_window = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A bridge that hears of an interface's end may ask it for its parent or its place: each item
// that speaks for the painted scene or the status line goes while the window is still whole, and
// the status line's entries before the status line.
TEST(AccessibleLifetimes, OurItemsGoBeforeTheWindowTheySpeakForAndChildrenBeforeParents)
{
    VirtualTime time;
    services::ClockSeededRandom random([&time] { return static_cast<std::uint64_t>(time.now().count()); }, 7);
    RecordingPlayer cues;
    auto game = std::make_unique<app::Game>(app::GameParts{time, random, cues, [] {}});
    screen::GameWindow& window = game->window();
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(form, nullptr);
    window.announcer().announce(screen::kAnnounceStart);

    std::vector<QAccessible::Id> items;
    QAccessible::Id statusLine = 0;
    std::vector<QAccessible::Id> entries;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface* c = form->child(i);
        ASSERT_NE(c, nullptr);
        if (c->object())
            continue; // a widget's interface, which Qt deletes with its widget
        items.push_back(QAccessible::uniqueId(c));
        if (c->role() == QAccessible::StatusBar) {
            statusLine = items.back();
            for (int e = 0; e < c->childCount(); ++e)
                entries.push_back(QAccessible::uniqueId(c->child(e)));
        }
    }
    ASSERT_NE(statusLine, 0u);
    ASSERT_EQ(entries.size(), 2u);
    const QAccessible::Id windowId = QAccessible::uniqueId(form);

    CacheDeletions log(window);
    game.reset();

    ASSERT_NE(log.place(windowId), -1) << "Qt logged no deletion: has its cache's log changed?";
    for (QAccessible::Id id : items) {
        ASSERT_NE(log.place(id), -1) << id;
        EXPECT_TRUE(log.deleted[static_cast<std::size_t>(log.place(id))].windowWhole) << id;
        EXPECT_LT(log.place(id), log.place(windowId)) << id;
    }
    for (QAccessible::Id id : entries) {
        ASSERT_NE(log.place(id), -1) << id;
        EXPECT_TRUE(log.deleted[static_cast<std::size_t>(log.place(id))].windowWhole) << id;
        EXPECT_LT(log.place(id), log.place(statusLine)) << id;
    }
}

} // namespace
