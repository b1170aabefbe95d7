// The game window through Qt's accessibility layer, as a screen reader's bridge sees it: the
// named window, the buttons' descriptions, the painted scene as children with their places,
// the announcements of a race and where the focus goes when the options vanish.

#include "screen/Descriptions.h"
#include "screen/qt/DevicePixels.h"
#include "support/GameWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

    QAccessibleInterface* notification() const
    {
        for (int i = 0; i < form->childCount(); ++i) {
            if (QAccessibleInterface* c = form->child(i); c && c->role() == QAccessible::Notification)
                return c;
        }
        return nullptr;
    }

    QRect globalPixels(std::size_t element) const
    {
        const QRect r = screen::toPixels(window.scene().rect(element));
        return {window.mapToGlobal(r.topLeft()), r.size()};
    }
};

TEST_F(AccessibilityTest, TheWindowIsANamedFrameThatSaysWhatTheGameIs)
{
    EXPECT_EQ(form->role(), QAccessible::Window);
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("競馬予想"));
    EXPECT_EQ(form->text(QAccessible::Description), q(screen::kGameDescription));
    // The caption is the game's own text and stays.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));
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
    EXPECT_EQ(form->childAt(runner->rect().center().x(), runner->rect().center().y()), runner);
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
// (the AT-SPI test listens to them); here, what the notification says at each moment.
TEST_F(AccessibilityTest, StartTheGateAndTheEndOfTheRaceAreEachAnnouncedInTurn)
{
    MessageBoxAnswerer answerer;
    QAccessibleInterface* told = notification();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->state().invisible) << "nothing to tell at launch";
    EXPECT_EQ(told->text(QAccessible::Name), QString());

    QTest::keyClick(window.button(screen::Button::Start), Qt::Key_Return);
    EXPECT_FALSE(told->state().invisible);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceStart));

    runClock(time, game.clock(), time.now() + 8900ms);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceStart)) << "the gate is still shut";
    runClock(time, game.clock(), time.now() + 200ms);
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceGateOpen));
    EXPECT_TRUE(child(QAccessible::Graphic, q(screen::kGateName))->state().invisible);

    runWithEvents(time, game.clock(), time.now() + 60s,
                  [this] { return game.race().phase() == race::Phase::Finished; });
    EXPECT_EQ(told->text(QAccessible::Name), q(screen::kAnnounceFinished));
    EXPECT_EQ(answerer.texts.size(), 2u) << "the messages themselves are alerts of their own";
}

TEST_F(AccessibilityTest, WhenTheFocusedOptionVanishesAtTheGateTheWindowTakesTheFocus)
{
    QTest::mouseClick(window.option(3), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    window.option(3)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.option(3));
    FocusLog log;

    runClock(time, game.clock(), time.now() + 9100ms);
    EXPECT_EQ(QApplication::focusWidget(), &window);
    EXPECT_TRUE(form->state().focused);
    // One move, to the window: not one to each option on its way out.
    EXPECT_THAT(log.gained, ElementsAre(&window));
    // Every button is hidden now: Tab finds none of them.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &window);
}

TEST_F(AccessibilityTest, AfterTheRaceTabFromTheWindowReachesQuit)
{
    MessageBoxAnswerer answerer;
    window.option(5)->setFocus();
    QTest::keyClick(window.option(5), Qt::Key_Space);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runWithEvents(time, game.clock(), time.now() + 60s,
                  [this] { return game.race().phase() == race::Phase::Finished; });
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), &window);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.button(screen::Button::Quit));
    QTest::keyClick(window.button(screen::Button::Quit), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ended, 1);
}

} // namespace
