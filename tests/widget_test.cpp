// The whole game in its Qt window on the offscreen platform, on virtual time: clicked
// through a race as a player would, message boxes answered, pixels read back.

#include "app/Game.h"
#include "support/Fakes.h"
#include "support/QtSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The initializer runs before main, so whatever it registers is in place by the time RUN_ALL_TESTS
// starts; nothing reads the value.
[[maybe_unused]] const bool kQt = registerQtEnvironment();

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Google Test builds a new fixture for each test, so no race, clock or count carries over.
// Declaration order matters: game is built from time, random, cues and ended, and window refers
// into game.
class WidgetTest : public ::testing::Test {
protected:
    VirtualTime time;
    // Fed from the virtual clock and a fixed 7 instead of the real time, so a race does not depend
    // on when the test is run.
    screen::ClockSeededRandom random{[this] { return static_cast<std::uint64_t>(time.now().count()); }, 7};
    RecordingPlayer cues;
    // Counts calls of the end callback; comparing it with exactly 1 also catches a program that
    // ends twice.
    int ended = 0;
    app::Game game{{time, random, cues, [this] { ++ended; }}};
    screen::Form1& window = game.window();

    void SetUp() override
    {
        window.show();
        // QApplication::focusWidget() gives null while no window of the application is active,
        // which would fail the focus check at launch.
        window.activateWindow();
        // A fatal failure here keeps the test body from running against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The wait is bounded at 60 virtual seconds, so a caller must still check that Quit is visible
    // before relying on a finished race.
    void runUntilFinished()
    {
        runWithEvents(time, game.clock(), time.now() + 60s,
                      [this] { return window.command(screen::Command::Quit)->isVisible(); });
    }
};

TEST_F(WidgetTest, AtLaunchStartHasTheFocusAndNoOptionIsSelected)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(QApplication::focusWidget(), window.command(screen::Command::Start));
    EXPECT_EQ(window.command(screen::Command::Start)->text(), QStringLiteral("スタート"));
    EXPECT_FALSE(window.command(screen::Command::Quit)->isVisible());
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        EXPECT_FALSE(window.option(n)->isChecked()) << "option " << n;
        // Options count from 1 and stand 40 pixels apart: option 1 has its top at 80, option 3 at
        // 80 + 40 * 2 = 160.
        EXPECT_EQ(window.option(n)->geometry(), QRect(680, 80 + 40 * (n - 1), 49, 33)) << "option " << n;
    }
}

TEST_F(WidgetTest, TheSceneIsPaintedWhereTheLayoutPutsIt)
{
    // Larger than the layout: the rest is plain field, nothing is scaled.
    window.resize(1200, 900);
    const QImage shot = window.grab().toImage();
    struct Probe {
        int x, y;
        QColor colour;
        const char* what;
    };
    // Points are image pixels, which equal window coordinates as long as the grab has a device
    // pixel ratio of 1.
    const Probe probes[] = {
        {300, 300, QColor(0, 255, 0), "field"},
        {48, 300, QColor(255, 0, 0), "finish line"},
        {288, 300, QColor(0, 255, 0), "the stretch line is never painted"},
        {400, 48, QColor(255, 255, 255), "upper rail"},
        {400, 40, QColor(0, 0, 0), "upper rail's border"},
        {44, 62, QColor(255, 255, 255), "first post"},
        {760, 76, QColor(192, 192, 192), "top gate bar"},
        {740, 300, QColor(192, 192, 192), "the gate's front bar"},
        {1000, 700, QColor(0, 255, 0), "beyond the layout"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(shot, p.x, p.y), p.colour) << p.what;
}

TEST_F(WidgetTest, TheFinishLineStaysVisibleAcrossARunnerPassingUnderIt)
{
    game.scene().setImageLeft(5, 700);
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(pixel(shot, 48, 320), QColor(255, 0, 0));
}

TEST_F(WidgetTest, OnADoubleDensityScreenEachPicturePixelBecomesASharpTwoByTwoBlock)
{
    // Both images are RGB32, so pixel() reports full alpha for each and the values can be compared
    // directly.
    const QImage art = QImage(QStringLiteral(":/pictures/runner4.png")).convertToFormat(QImage::Format_RGB32);
    // A picture that failed to load has size 0 by 0; the loops below would then compare nothing
    // and pass.
    ASSERT_EQ(art.size(), QSize(50, 39));
    // Nothing in front of the runner: the gate bars are open.
    for (int k = 0; k < screen::kGateBarCount; ++k)
        game.scene().setGateBarVisible(k, false);
    window.resize(900, 600);
    QImage shot(window.size() * 2, QImage::Format_RGB32);
    // Must be set before render(): the painter then scales the 900 by 600 window onto all 1800 by
    // 1200 image pixels.
    shot.setDevicePixelRatio(2);
    window.render(&shot);
    // At 15 twips to the pixel this is 744, 200 in the window and 1488, 400 in the image. Picture
    // pixel (1, 0) must then fill columns 1490 and 1491 of rows 400 and 401.
    const QPoint origin(2 * 744, 2 * 200); // Image4 at 11160, 3000 twips
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb want = art.pixel(x, y);
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(shot.pixel(origin.x() + 2 * x + dx, origin.y() + 2 * y + dy), want)
                        << "picture pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(WidgetTest, FocusAloneSelectsNothingButEveryChangeOfSelectionCounts)
{
    window.option(3)->setFocus();
    EXPECT_EQ(game.race().pick(3), 0);
    QTest::mouseClick(window.option(3), Qt::LeftButton);
    EXPECT_EQ(game.race().pick(3), 1);
    // An arrow key in an exclusive group of radio buttons moves the focus and checks the button it
    // lands on, so the pick has to follow without a mouse click.
    QTest::keyClick(window.option(3), Qt::Key_Down);
    EXPECT_TRUE(window.option(4)->isChecked());
    EXPECT_EQ(game.race().pick(4), 1);
    EXPECT_EQ(game.race().pick(3), 0);
}

TEST_F(WidgetTest, AWholeRaceClickedThroughAnnouncesTheWinnerAndTheVerdictThenQuitEnds)
{
    // In place before the race starts, since the message boxes come up while the clock is being
    // run further down.
    MessageBoxAnswerer answerer;
    QTest::mouseClick(window.option(6), Qt::LeftButton);
    QTest::mouseClick(window.command(screen::Command::Start), Qt::LeftButton);
    EXPECT_FALSE(window.command(screen::Command::Start)->isVisible());
    EXPECT_EQ(cues.plays(sound::Cue::Fanfare), 1);
    // The focus left the hidden button; that alone must not change the pick.
    EXPECT_EQ(game.race().pick(6), 1);

    // The gate falls due nine seconds after Start; the extra 100 ms leaves about six system ticks
    // of 15.625 ms for it to open.
    runClock(time, game.clock(), time.now() + 9100ms);
    const QImage open = window.grab().toImage();
    EXPECT_EQ(pixel(open, 760, 76), QColor(0, 255, 0)) << "gate bar gone";
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_FALSE(window.option(n)->isVisible()) << "option " << n;

    runUntilFinished();

    ASSERT_TRUE(window.command(screen::Command::Quit)->isVisible());
    // Guards the indexing below. A dead heat announces each winner in a box of its own, so two
    // texts mean one winner and then the verdict.
    ASSERT_EQ(answerer.texts.size(), 2u);
    // Lanes count from 1, so 0 is left to mean that the first text matched no winner's message.
    int winner = 0;
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        if (answerer.texts[0] == race::kWinnerMessages[n])
            winner = n;
    }
    ASSERT_NE(winner, 0) << answerer.texts[0];
    // Option 6 was picked, so the expected verdict follows from the winner just found and no
    // particular lane has to win.
    EXPECT_EQ(answerer.texts[1], winner == 6 ? "予想的中！" : "予想はずれ");
    EXPECT_THAT(answerer.titles, ::testing::Each(std::string("競馬予想")));
    EXPECT_EQ(window.command(screen::Command::Quit)->text(), QStringLiteral("終了"));

    QTest::mouseClick(window.command(screen::Command::Quit), Qt::LeftButton);
    EXPECT_EQ(ended, 1);
}

TEST_F(WidgetTest, TheCloseBoxEndsTheProgramDuringTheFanfare)
{
    QTest::mouseClick(window.command(screen::Command::Start), Qt::LeftButton);
    // Two seconds is well inside the nine before the gate, so the close comes while the race is
    // still waiting to start.
    runClock(time, game.clock(), time.now() + 2s);
    window.close();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(cues.plays(sound::Cue::Gate), 0) << "the gate never opened";
}

} // namespace
