// The whole game in its Qt window on the offscreen platform, on virtual time: clicked
// through a race as a player would, message boxes answered, pixels read back.

#include "app/Game.h"
#include "race/Race.h"
#include "screen/qt/DevicePixels.h"
#include "screen/qt/PictureResources.h"
#include "support/Announcements.h"
#include "support/Fakes.h"
#include "support/GameWindowFixture.h"
#include "support/QtSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
using ::testing::ElementsAre;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

QColor pixel(const QImage& image, QPoint at)
{
    return image.pixelColor(at);
}

// Where an element of the launch layout lies in the window, in pixels.
QRect pixelsOf(std::size_t element)
{
    const screen::Element& e = screen::kLayout[element];
    return screen::toPixels(screen::TwipRect{static_cast<float>(e.x), static_cast<float>(e.y),
                                             static_cast<float>(e.width), static_cast<float>(e.height)});
}

// A line's rectangle has no width; its centre is still on the line.
QPoint centreOf(std::size_t element)
{
    const QRect r = pixelsOf(element);
    return {r.left() + r.width() / 2, r.top() + r.height() / 2};
}

QPoint centreOf(screen::Item item, int index = 0)
{
    return centreOf(screen::elementOf({item, index}));
}

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kGrey(192, 192, 192);

class WidgetTest : public GameWindowFixture {
protected:
    explicit WidgetTest(std::uint64_t seed = 7, Draws draws = Draws::Seeded)
        : GameWindowFixture(seed, draws)
    {
    }

    // What the window shows now: its backing store as the paint events so far left it,
    // with no repaint of its own.
    QImage onScreen()
    {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    }

    void runUntilFinished()
    {
        runWithEvents(time, game.clock(), time.now() + 60s,
                      [this] { return game.race().phase() == race::Phase::Finished; });
    }
};

TEST_F(WidgetTest, AtLaunchStartHasTheFocusAndNoOptionIsSelected)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(QApplication::focusWidget(), window.button(screen::Button::Start));
    EXPECT_EQ(window.button(screen::Button::Start)->text(), QStringLiteral("スタート"));
    EXPECT_FALSE(window.button(screen::Button::Quit)->isVisible());
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        EXPECT_FALSE(window.option(n)->isChecked()) << "option " << n;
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
    const QPoint finish = centreOf(screen::Item::FinishLine);
    const QPoint stretch = centreOf(screen::Item::StretchLine);
    const QRect rail = pixelsOf(screen::elementOf({screen::Item::UpperRail}));
    const Probe probes[] = {
        {stretch.x() + 12, stretch.y(), kGreen, "field"},
        {finish.x(), finish.y(), kRed, "finish line"},
        {stretch.x(), stretch.y(), kGreen, "the stretch line is never painted"},
        {rail.center().x(), rail.center().y(), kWhite, "upper rail"},
        {rail.center().x(), rail.top(), kBlack, "upper rail's border"},
        {centreOf(screen::Item::GateBar, 0).x(), centreOf(screen::Item::GateBar, 0).y(), kGrey, "top gate bar"},
        {centreOf(screen::Item::GateBar, 9).x(), centreOf(screen::Item::GateBar, 9).y(), kGrey, "the gate's front bar"},
        {1000, 700, kGreen, "beyond the layout"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(shot, p.x, p.y), p.colour) << p.what;
}

TEST_F(WidgetTest, EveryRailPostIsPaintedWhiteInItsBorderOnTheField)
{
    const QImage shot = window.grab().toImage();
    int posts = 0;
    for (std::size_t i = 0; i < screen::kLayout.size(); ++i) {
        if (screen::kLayout[i].id.item != screen::Item::RailPost)
            continue;
        ++posts;
        const QRect post = pixelsOf(i);
        // Below its rail, where the post stands on the field.
        const int y = post.bottom() - 3;
        EXPECT_EQ(pixel(shot, centreOf(i)), kWhite) << "post " << screen::kLayout[i].id.index;
        EXPECT_EQ(pixel(shot, post.left(), y), kBlack) << "post " << screen::kLayout[i].id.index << "'s border";
        EXPECT_EQ(pixel(shot, post.left() - 1, y), kGreen) << "left of post " << screen::kLayout[i].id.index;
        EXPECT_EQ(pixel(shot, post.right() + 1, y), kGreen) << "right of post " << screen::kLayout[i].id.index;
    }
    EXPECT_EQ(posts, 2 * screen::detail::kPostsPerRail);
}

// Where what the window shows differs from a full repaint of the same scene: none, or how
// many pixels and the first of them.
::testing::AssertionResult showsAFullRepaint(const QImage& shown, const QImage& full)
{
    if (shown.size() != full.size())
        return ::testing::AssertionFailure() << "the window shows " << shown.width() << "x" << shown.height()
                                             << ", a full repaint is " << full.width() << "x" << full.height();
    int wrong = 0;
    QPoint first;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            if (shown.pixel(x, y) != full.pixel(x, y) && wrong++ == 0)
                first = {x, y};
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ from a full repaint, the first at " << first.x()
                                         << "," << first.y();
}

// The window repaints only what changed; what it shows after the runners moved must be
// what a full repaint of the same scene shows, with no trail left behind a runner.
TEST_F(WidgetTest, AfterTheRunnersMovedTheScreenShowsWhatAFullRepaintWould)
{
    ASSERT_EQ(onScreen(), window.grab().toImage()) << "the first frame";
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runWithEvents(time, game.clock(), time.now() + 9000ms + 2s);
    ASSERT_LT(game.scene().runnerLeft(1), screen::kLayout[screen::runnerElement(1)].x - 300) << "the field is running";

    EXPECT_TRUE(showsAFullRepaint(onScreen(), window.grab().toImage()));
}

// Nothing repaints the whole scene on the way, not the track taking the focus as the gate
// opens nor giving it up to Quit: the finished race on the screen is the runners' last
// frames over what was painted before.
TEST_F(WidgetTest, AfterTheRaceTheScreenShowsWhatAFullRepaintWould)
{
    MessageBoxAnswerer answerer;
    QTest::mouseClick(window.option(2), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    // An option holds the focus as the gate opens, so the track takes it.
    window.option(2)->setFocus();
    runUntilFinished();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), window.button(screen::Button::Quit));

    EXPECT_TRUE(showsAFullRepaint(onScreen(), window.grab().toImage()));
}

TEST_F(WidgetTest, TheFinishLineStaysVisibleAcrossARunnerPassingUnderIt)
{
    const int finishX = centreOf(screen::Item::FinishLine).x();
    const QRect lane = pixelsOf(screen::runnerElement(5));
    // Runner 5 walks from clear of the line to past it in steps smaller than its width,
    // each step repainted as a race repaints it.
    for (float left = 2000; left > -900; left -= 100) {
        game.scene().setRunnerLeft(5, left);
        const QImage shown = onScreen();
        for (int y = lane.top(); y <= lane.bottom(); ++y)
            ASSERT_EQ(pixel(shown, finishX, y), kRed) << "runner 5 at " << left << " twips, row " << y;
    }
}

TEST_F(WidgetTest, OnADoubleDensityScreenEachPicturePixelBecomesASharpTwoByTwoBlock)
{
    const QImage art = screen::runnerImage(4);
    ASSERT_EQ(art.size(), QSize(50, 39));
    // Nothing in front of the runner: the gate bars are open.
    for (int k = 0; k < screen::kGateBarCount; ++k)
        game.scene().setGateBarVisible(k, false);
    window.resize(900, 600);
    QImage shot(window.size() * 2, QImage::Format_RGB32);
    shot.setDevicePixelRatio(2);
    window.render(&shot);
    const QPoint origin = 2 * pixelsOf(screen::runnerElement(4)).topLeft();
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

// The names of the window's buttons in the order the focus chain runs from Start.
std::vector<std::string> focusChainFrom(QWidget* start)
{
    std::vector<std::string> names;
    QWidget* w = start;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            names.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
    } while (w != start && names.size() <= screen::kLayout.size());
    return names;
}

const std::vector<std::string> kTabOrder{"start",   "option1", "option2", "option3", "option4", "option5",
                                         "option6", "option7", "option8", "option9", "quit"};

TEST_F(WidgetTest, TheFocusChainRunsFromStartThroughTheOptionsInLaneOrderToQuit)
{
    EXPECT_EQ(focusChainFrom(window.button(screen::Button::Start)), kTabOrder);
}

// Qt's Tab takes the option buttons, one exclusive group, as one stop: it enters them at
// the selected option, or the first in the chain while none is, and passes hidden buttons by.
TEST_F(WidgetTest, TabEntersTheOptionsAtTheSelectedOneAndPassesTheHiddenQuitBy)
{
    const auto tabbedThrough = [](int presses) {
        std::vector<std::string> visited;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        return visited;
    };
    EXPECT_THAT(tabbedThrough(2), ElementsAre("option1", "start"));
    QTest::mouseClick(window.option(4), Qt::LeftButton);
    EXPECT_THAT(tabbedThrough(3), ElementsAre("start", "option4", "start"));
}

TEST_F(WidgetTest, FocusAloneSelectsNothingButEveryChangeOfSelectionCounts)
{
    window.option(3)->setFocus();
    EXPECT_EQ(game.race().pick(3), 0);
    QTest::mouseClick(window.option(3), Qt::LeftButton);
    EXPECT_EQ(game.race().pick(3), 1);
    QTest::keyClick(window.option(3), Qt::Key_Down);
    EXPECT_TRUE(window.option(4)->isChecked());
    EXPECT_EQ(game.race().pick(4), 1);
    EXPECT_EQ(game.race().pick(3), 0);
}

using WholeRaceTest = WholeRace<WidgetTest>;

TEST_P(WholeRaceTest, AWholeRaceClickedThroughAnnouncesEachWinnerWithItsVerdictThenQuitEnds)
{
    MessageBoxAnswerer answerer;
    QTest::mouseClick(window.option(6), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    EXPECT_FALSE(window.button(screen::Button::Start)->isVisible());
    EXPECT_EQ(cues.plays(sound::Cue::Fanfare), 1);
    // The focus left the hidden button; that alone must not change the pick.
    EXPECT_EQ(game.race().pick(6), 1);

    runClock(time, game.clock(), time.now() + 9100ms);
    const QImage open = window.grab().toImage();
    EXPECT_EQ(pixel(open, centreOf(screen::Item::GateBar, 0)), kGreen) << "gate bar gone";
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_FALSE(window.option(n)->isVisible()) << "option " << n;

    runUntilFinished();

    ASSERT_EQ(game.race().phase(), race::Phase::Finished);
    EXPECT_TRUE(window.button(screen::Button::Quit)->isVisible());
    std::vector<int> winners;
    EXPECT_TRUE(announcedInPairs(answerer.texts, 6, winners));
    if (GetParam().draws == Draws::Scripted) {
        EXPECT_EQ(winners.size(), GetParam().winners);
    }
    EXPECT_THAT(answerer.titles, ::testing::Each(std::string("競馬予想")));
    // The boxes speak in the window's own gothic, so no other font file is opened for them.
    EXPECT_EQ(answerer.fontFamilies.size(), 2 * answerer.texts.size());
    EXPECT_THAT(answerer.fontFamilies,
                ::testing::Each(QFontInfo(window.button(screen::Button::Start)->font()).family().toStdString()));
    EXPECT_EQ(window.button(screen::Button::Quit)->text(), QStringLiteral("終了"));
    // Quit appeared while the window held the focus, and took it.
    EXPECT_EQ(window.focusWidget(), window.button(screen::Button::Quit));

    QTest::mouseClick(window.button(screen::Button::Quit), Qt::LeftButton);
    EXPECT_EQ(ended, 1);
}

INSTANTIATE_TEST_SUITE_P(Races, WholeRaceTest,
                         ::testing::Values(WholeRaceCase{"Seeded", Draws::Seeded, 0},
                                           WholeRaceCase{"WholeFieldDeadHeat", Draws::Scripted, 9}),
                         [](const ::testing::TestParamInfo<WholeRaceCase>& info) { return info.param.name; });

// The icons are decoded once the first frame is out; every size still reaches the window.
TEST_F(WidgetTest, TheWindowCarriesItsIconInEverySize)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.windowIcon().isNull(); }, 2000));
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (int size : screen::kIconSizes)
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

// Maximized, the window keeps its design size in the middle of the screen to restore to; the
// whole screen as its own geometry is only for an X server with no window manager.
TEST(WindowGeometryTest, MaximizedTheWindowRestoresToItsDesignSizeInTheMiddleOfTheScreen)
{
    screen::SceneModel scene;
    screen::GameWindow window(scene);
    window.showMaximizedOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isMaximized());
    const QRect area = window.screen()->availableGeometry();
    const QRect normal = window.normalGeometry();
    EXPECT_EQ(normal.size(), screen::GameWindow::designSize());
    EXPECT_TRUE(area.contains(normal)) << "restored within the screen";
    EXPECT_LE(std::abs(normal.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(normal.center().y() - area.center().y()), 1);
    EXPECT_EQ(screen::GameWindow::designSize(), QSize(792, 539));
}

TEST_F(WidgetTest, TheCloseBoxEndsTheProgramDuringTheFanfare)
{
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runClock(time, game.clock(), time.now() + 2s);
    window.close();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(cues.plays(sound::Cue::Gate), 0) << "the gate never opened";
}

// The close box pressed while a winner's message is shown: the program ends there, and the
// handler that was waiting in the box, which runs on to its end, opens no verdict after it.
// The game's own End leaves the box's event loop; here OK stands in for that.
TEST_F(WidgetTest, TheCloseBoxDuringTheWinnersMessageEndsTheProgramAndNoBoxOpensAfterIt)
{
    std::vector<std::string> shown;
    int endedWhenShown = -1;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QMessageBox* box = shownMessageBox();
        if (!box)
            return;
        shown.push_back(box->text().toStdString());
        if (shown.size() == 1) {
            endedWhenShown = ended;
            window.close();
        }
        box->button(QMessageBox::Ok)->click();
    });
    answerer.start();
    QTest::mouseClick(window.option(6), Qt::LeftButton);
    QTest::mouseClick(window.button(screen::Button::Start), Qt::LeftButton);
    runWithEvents(time, game.clock(), time.now() + 60s, [&] { return ended > 0 && !shownMessageBox(); });

    ASSERT_FALSE(shown.empty()) << "no winner was announced";
    EXPECT_EQ(endedWhenShown, 0);
    EXPECT_EQ(ended, 1);
    const auto& messages = race::kWinnerMessages;
    EXPECT_NE(std::find(messages.begin() + 1, messages.end(), shown.front()), messages.end())
        << "the first box: " << shown.front();
    std::string after;
    for (std::size_t k = 1; k < shown.size(); ++k)
        after += " " + shown[k];
    EXPECT_EQ(shown.size(), 1u) << "boxes opened after the program ended:" << after;
}

} // namespace
