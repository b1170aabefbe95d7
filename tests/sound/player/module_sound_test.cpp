// The program's player, which brings in the sound module on first use.

#include "sound/player/ModulePlayer.h"
#include "support/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace
