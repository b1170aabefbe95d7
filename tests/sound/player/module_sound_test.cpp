// The program's player, which brings in the sound module on first use.

#include "sound/player/ModulePlayer.h"
#include "support/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing_support::ReportedLines;

class ModulePlayerTest : public ::testing::Test {
protected:
    // The 1 overrides a driver already set in the environment, so the tests need no sound card.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // A fixture member outlives the player each test body creates, so the report hook has
    // somewhere to write until the player is gone.
    ReportedLines reported;

    // Plays and stops the gate twice, from a program folder without an SE folder.
    void playMissingGate(sound::ModulePlayer& player)
    {
        // The second round shows that a failure already reported is not reported again.
        for (int i = 0; i < 2; ++i) {
            player.play(sound::Cue::Gate);
            player.stop(sound::Cue::Gate);
        }
    }
};

TEST_F(ModulePlayerTest, TheModulesPlayerLooksForTheCueInTheProgramFolder)
{
    sound::ModulePlayer player(HORSERACE_SOUND_MODULE, {"/nonexistent", reported.report()});
    playMissingGate(player);
    // A module that failed to load would leave a "no sound:" line here instead.
    EXPECT_THAT(reported.lines, ElementsAre("/nonexistent/SE/gate2.wav: no such file"));
}

TEST_F(ModulePlayerTest, AMissingModuleIsReportedOnceAndThePlayerStaysSilent)
{
    sound::ModulePlayer player("/nonexistent/libhorserace_sound.so", {"/nonexistent", reported.report()});
    player.prepare();
    playMissingGate(player);
    player.close();
    // Only the start is compared, as the rest is the reason for the failure.
    EXPECT_THAT(reported.lines, ElementsAre(StartsWith("no sound: /nonexistent/libhorserace_sound.so")));
}

TEST_F(ModulePlayerTest, AfterCloseNothingOpensTheModule)
{
    sound::ModulePlayer player(HORSERACE_SOUND_MODULE, {"/nonexistent", reported.report()});
    // Closed before its first use: a later play that still reached the module would report the
    // missing gate file.
    player.close();
    playMissingGate(player);
    EXPECT_TRUE(reported.lines.empty());
}

// Start going down has the module's player open its output ahead of the fanfare, and
// "nothing more to come" closes it: through SDL's disk driver, which makes its file as it
// opens and writes to it every buffer until it closes.
TEST_F(ModulePlayerTest, StandingByOpensTheModulesOutputAndNoMoreToComeClosesIt)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    const fs::path recording = fs::temp_directory_path() / ("horserace-module-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    struct Restore {
        fs::path recording;
        ~Restore()
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            fs::remove(recording);
        }
    } restore{recording};
    sound::ModulePlayer player(HORSERACE_SOUND_MODULE, {"/nonexistent", reported.report()});
    player.prepare();
    EXPECT_FALSE(fs::exists(recording)) << "the output opened before Start went down";
    player.standBy();
    ASSERT_TRUE(fs::exists(recording)) << "Start going down opened no output";

    player.expectNoMore();
    // The disk driver adds a buffer every few milliseconds while the output is open.
    const auto size = [&] {
        std::error_code error;
        return fs::file_size(recording, error);
    };
    bool stopped = false;
    for (int look = 0; look < 40 && !stopped; ++look) {
        const auto before = size();
        std::this_thread::sleep_for(100ms);
        stopped = size() == before;
    }
    EXPECT_TRUE(stopped) << "the output went on after nothing more was to come";
    player.close();
}

} // namespace
