// The game's buttons to mouse and keyboard: an option button's whole place takes its click,
// Return and keypad Enter press the focused push button, and the focus frame shows from
// launch with enough contrast against the field.

#include "Contrast.h"
#include "screen/qt/ButtonStyle.h"
#include "support/GameWindowFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace testing_support;

// The initialiser runs for its side effect while the file's globals are set up, before a test body
// can create a widget; nothing reads the value, hence the attribute.
[[maybe_unused]] const bool kQt = registerQtEnvironment();

const QColor kField(0, 255, 0);

// Gives "#rrggbb" without alpha, so a failed comparison prints two readable colours.
std::string name(const QColor& c)
{
    return c.name().toStdString();
}

class ButtonsTest : public GameWindowFixture {
protected:
    std::vector<int> clicks;

    // The recorder is connected before the base SetUp runs, so an optionClicked emitted during
    // that set-up would land in clicks too and upset the tests that count them.
    void SetUp() override
    {
        QObject::connect(&window, &screen::GameWindow::optionClicked, &window,
                         [this](int runner) { clicks.push_back(runner); });
        GameWindowFixture::SetUp();
    }

    QColor pixel(int x, int y) const { return window.grab().toImage().pixelColor(x, y); }
};

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

class OptionPlaceTest : public ButtonsTest, public ::testing::WithParamInterface<std::tuple<int, Corner>> {};

TEST_P(OptionPlaceTest, AClickOnAnyCornerOfTheOptionsPlaceSelectsItOnce)
{
    const auto [runner, corner] = GetParam();
    QRadioButton* option = window.option(runner);
    // The place in the layout: 735 x 495 twips.
    ASSERT_EQ(option->size(), QSize(49, 33));
    // Coordinates start at 0, so the last pixel inside a 49 x 33 button is (48, 32).
    const int right = option->width() - 1;
    const int bottom = option->height() - 1;
    const QPoint at = corner == Corner::TopLeft ? QPoint(0, 0)
        : corner == Corner::TopRight            ? QPoint(right, 0)
        : corner == Corner::BottomLeft          ? QPoint(0, bottom)
                                                : QPoint(right, bottom);
    QTest::mouseClick(option, Qt::LeftButton, {}, at);
    EXPECT_TRUE(option->isChecked());
    // Comparing with a one-element list checks the runner's number and that the signal came
    // exactly once; a doubled click would give two entries.
    EXPECT_EQ(clicks, std::vector<int>{runner});
    // Asks the game's race as well, since a checked button alone would not prove that the choice
    // got past the widget.
    EXPECT_EQ(game.race().pick(runner), 1);
}

// Range leaves out its end, so the + 1 brings in the last runner; Combine then runs each runner
// with each of the four corners.
INSTANTIATE_TEST_SUITE_P(EveryRunner, OptionPlaceTest,
                         ::testing::Combine(::testing::Range(1, screen::kRunnerCount + 1),
                                            ::testing::Values(Corner::TopLeft, Corner::TopRight, Corner::BottomLeft,
                                                              Corner::BottomRight)));

TEST_F(ButtonsTest, AClickJustOutsideTheOptionsPlaceSelectsNothing)
{
    QRadioButton* option = window.option(5);
    // QRect's right and bottom edges are still inside it: with left 10 and width 49, topRight() is
    // at x = 58 and the click goes to 59, the first column outside.
    QTest::mouseClick(&window, Qt::LeftButton, {}, option->geometry().topRight() + QPoint(1, 0));
    QTest::mouseClick(&window, Qt::LeftButton, {}, option->geometry().bottomLeft() + QPoint(0, 1));
    EXPECT_FALSE(option->isChecked());
    // An empty list also shows that no neighbouring option took either click.
    EXPECT_TRUE(clicks.empty());
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

const Key kPressKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "KP_Enter"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Key's own namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const Key& key, std::ostream* os)
{
    *os << key.name;
}

class PushKeyTest : public ButtonsTest, public ::testing::WithParamInterface<Key> {};

TEST_P(PushKeyTest, TheKeyPressesTheFocusedStartButtonOnce)
{
    QPushButton* start = window.button(screen::Button::Start);
    // Focus is not set here: the test relies on Start holding it once the window is up, and stops
    // if it doesn't.
    ASSERT_EQ(QApplication::focusWidget(), start);
    QTest::keyClick(start, GetParam().key, GetParam().modifiers);
    EXPECT_FALSE(start->isVisible());
    // keyClick sends a press and a release, so a count of one also rules out acting on both.
    EXPECT_EQ(cues.plays(sound::Cue::Fanfare), 1);
}

TEST_P(PushKeyTest, TheKeyPressesTheFocusedQuitButton)
{
    // A hidden widget can't hold the keyboard focus, so Quit is made visible before setFocus.
    game.scene().setButtonVisible(screen::Button::Quit, true);
    QPushButton* quit = window.button(screen::Button::Quit);
    quit->setFocus();
    QTest::keyClick(quit, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(ended, 1);
}

TEST_P(PushKeyTest, TheKeyOnAFocusedOptionPressesNoPushButton)
{
    window.option(2)->setFocus();
    QTest::keyClick(window.option(2), GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(window.button(screen::Button::Start)->isVisible());
    EXPECT_EQ(cues.plays(sound::Cue::Fanfare), 0);
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ReturnEnterAndSpace, PushKeyTest, ::testing::ValuesIn(kPressKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContrastTest, RatiosFollowTheRelativeLuminanceFormula)
{
    using pictures::contrastRatio;
    // Black on white is the formula's maximum: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_DOUBLE_EQ(contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(kField.rgb(), kField.rgb()), 1.0);
    EXPECT_DOUBLE_EQ(contrastRatio(qRgb(255, 255, 255), qRgb(0, 0, 0)),
                     contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)));
    // The field's green against the desktop's default highlight blue: too faint for a frame.
    EXPECT_NEAR(contrastRatio(kField.rgb(), qRgb(0x30, 0x8c, 0xc6)), 2.69, 0.01);
}

// Each edge of the frame, two pixels deep, and the field just outside it.
void expectFrameAround(const QImage& shot, const QRect& place, const char* what)
{
    const int w = screen::ButtonStyle::kFrameWidth;
    const QPoint middle = place.center();
    // Samples the outermost and innermost frame pixel at the middle of each side. With w = 2 and a
    // place spanning columns 10 to 58, these are 10 and 11 on the left, 58 and 57 on the right.
    const QPoint inside[] = {
        {place.left(), middle.y()},   {place.left() + w - 1, middle.y()},
        {place.right(), middle.y()},  {place.right() - w + 1, middle.y()},
        {middle.x(), place.top()},    {middle.x(), place.top() + w - 1},
        {middle.x(), place.bottom()}, {middle.x(), place.bottom() - w + 1},
    };
    for (const QPoint& p : inside) {
        const QColor c = shot.pixelColor(p);
        EXPECT_GE(pictures::contrastRatio(c.rgb(), kField.rgb()), 3.0)
            << what << ": frame pixel " << p.x() << "," << p.y() << " is " << c.name().toStdString();
    }
    // The place needs a column of bare field on both sides within the shot, and the shot must have
    // one device pixel per logical pixel, as widget geometry is used directly as image
    // coordinates.
    EXPECT_EQ(name(shot.pixelColor(place.left() - 1, middle.y())), name(kField)) << what << ": left of the frame";
    EXPECT_EQ(name(shot.pixelColor(place.right() + 1, middle.y())), name(kField)) << what << ": right of the frame";
}

TEST_F(ButtonsTest, TheStartButtonShowsItsFocusFrameFromLaunch)
{
    // No key has been pressed: the frame must not wait for the first Tab.
    expectFrameAround(window.grab().toImage(), window.button(screen::Button::Start)->geometry(), "Start");
}

TEST_F(ButtonsTest, AFocusedOptionIsFramedOnItsWholePlaceAndTheOthersAreNot)
{
    QTest::keyClick(window.button(screen::Button::Start), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.option(1));
    QTest::keyClick(window.option(1), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), window.option(2));
    // One shot serves all the checks below, so the frame on option 2 and its absence elsewhere are
    // seen at the same moment.
    const QImage shot = window.grab().toImage();
    expectFrameAround(shot, window.option(2)->geometry(), "option 2");
    // Option 1 has just lost the focus, so it shows that an old frame is cleared; option 3 never
    // had it.
    for (int n : {1, 3}) {
        const QRect other = window.option(n)->geometry();
        EXPECT_EQ(name(shot.pixelColor(other.center().x(), other.top())), name(kField)) << "option " << n;
        EXPECT_EQ(name(shot.pixelColor(other.center().x(), other.bottom())), name(kField)) << "option " << n;
    }
    const QRect start = window.button(screen::Button::Start)->geometry();
    EXPECT_NE(name(shot.pixelColor(start.left(), start.center().y())),
              name(window.palette().color(QPalette::WindowText)))
        << "Start lost its frame with the focus";
}

} // namespace
