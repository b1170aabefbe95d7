// The audio output follows what can still sound: Start going down opens it ahead of the
// fanfare, a press that ends off the button lets it close, and after the verdict nothing more
// is expected. The game in its window on the offscreen platform, with a player that records.

#include "app/SoundOutput.h"
#include "support/GameWindowFixture.h"

#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
using ::testing::ElementsAreArray;

[[maybe_unused]] const bool kQt = registerQtEnvironment();

class SoundOutputTest : public GameWindowFixture {
protected:
    app::SoundOutput output{cues, window, game.race()};

    SoundOutputTest() { game.race().addListener(output); }

    QPushButton* start() { return window.button(screen::Button::Start); }
};

struct PressCase {
    const char* name;
    std::function<void(QPushButton*)> press;
    std::function<void(QPushButton*)> release;
    std::vector<std::string> calls;
};

void PrintTo(const PressCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartPressTest : public SoundOutputTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(StartPressTest, TheOutputOpensAsStartGoesDownAndClosesAgainIfNoFanfareStarted)
{
    GetParam().press(start());
    EXPECT_THAT(cues.calls, ::testing::ElementsAre("standBy")) << "opened before the click";
    GetParam().release(start());
    // The check after a release runs once the click, if any, has had its turn.
    QCoreApplication::processEvents();
    EXPECT_THAT(cues.calls, ElementsAreArray(GetParam().calls));
}

INSTANTIATE_TEST_SUITE_P(Presses, StartPressTest,
                         ::testing::Values(PressCase{"MouseClick",
                                                     [](QPushButton* b) { QTest::mousePress(b, Qt::LeftButton); },
                                                     [](QPushButton* b) { QTest::mouseRelease(b, Qt::LeftButton); },
                                                     {"standBy", "play fanfare"}},
                                           PressCase{"Space",
                                                     [](QPushButton* b) { QTest::keyPress(b, Qt::Key_Space); },
                                                     [](QPushButton* b) { QTest::keyRelease(b, Qt::Key_Space); },
                                                     {"standBy", "play fanfare"}},
                                           // Dragged off the button before the release: no click.
                                           PressCase{"MouseReleasedOffTheButton",
                                                     [](QPushButton* b) { QTest::mousePress(b, Qt::LeftButton); },
                                                     [](QPushButton* b) {
                                                         QTest::mouseMove(b, QPoint(-20, -20));
                                                         QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));
                                                     },
                                                     {"standBy", "expectNoMore"}}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

// Return clicks at once: opening and the fanfare come together.
TEST_F(SoundOutputTest, ReturnOpensTheOutputAndStartsTheFanfareAtOnce)
{
    start()->setFocus();
    QTest::keyClick(start(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_THAT(cues.calls, ::testing::ElementsAre("standBy", "play fanfare"));
}

TEST_F(SoundOutputTest, AfterTheVerdictNothingMoreIsExpected)
{
    MessageBoxAnswerer answerer;
    QTest::mouseClick(start(), Qt::LeftButton);
    runWithEvents(time, game.clock(), time.now() + 60s,
                  [this] { return game.race().phase() == race::Phase::Finished; });
    ASSERT_EQ(game.race().phase(), race::Phase::Finished);
    EXPECT_EQ(std::count(cues.calls.begin(), cues.calls.end(), "expectNoMore"), 1);
    // Only the stops of the finish come before it; every cue was started before.
    const auto noMore = std::find(cues.calls.begin(), cues.calls.end(), "expectNoMore");
    EXPECT_TRUE(std::none_of(noMore, cues.calls.end(), [](const std::string& c) { return c.rfind("play ", 0) == 0; }));
}

} // namespace
