// The sound cues: what each tells its channel.

#include "sound/Cues.h"
#include "support/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using testing_support::RecordingControl;
using ::testing::ElementsAre;

// Runs a CuePlayer on controls that record what they are told, then compares the record with the
// texts expected for the cue. A case's channel is the index of the one control that may be
// addressed at all. Two plain tests cover how a file text joins the program folder and how loud
// the cues may be together.
struct CueCase {
    sound::Cue cue;
    std::size_t channel;
    const char* deviceType;
    const char* fileName;
};

// The controls are declared before the player, which is given their addresses, so they are built
// first and destroyed last.
class CueTest : public ::testing::TestWithParam<CueCase> {
protected:
    std::array<RecordingControl, sound::kCueCount> controls;
    sound::CuePlayer cues{"/opt/horse race", {&controls[0], &controls[1], &controls[2], &controls[3]}};
};

TEST_P(CueTest, PlaySetsUpTheCuesOwnChannelAndStartsIt)
{
    const CueCase& c = GetParam();
    cues.play(c.cue);
    cues.stop(c.cue);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (i != c.channel)
            EXPECT_TRUE(controls[i].calls.empty()) << "channel " << i;
    }
    // ElementsAre fixes both order and number, so a repeated setting or an extra command fails
    // too.
    EXPECT_THAT(controls[c.channel].calls,
                ElementsAre(std::string("DeviceType=") + c.deviceType, std::string("FileName=") + c.fileName,
                            "Wait=False", "Shareable=False", "Open", "play", "stop"));
}

INSTANTIATE_TEST_SUITE_P(
    Cues, CueTest,
    ::testing::Values(CueCase{sound::Cue::Fanfare, 0, "Sequencer", "/opt/horse race/SE/fan2.mid"},
                      CueCase{sound::Cue::Gate, 1, "waveaudio", "/opt/horse race/SE/gate2.wav"},
                      CueCase{sound::Cue::Hoofbeats, 2, "waveaudio", "/opt/horse race/SE/asioto10.wav"},
                      CueCase{sound::Cue::Cheer, 3, "waveaudio", "/opt/horse race/SE/kansei.wav"}));

TEST(CueFileTest, OnlyTheFileTextsBackslashesBecomeSeparators)
{
    // The backslash in the folder must survive, while both in the file text turn into slashes.
    EXPECT_EQ(sound::resolveFileText("/home/a\\b", "\\SE\\x.wav"), "/home/a\\b/SE/x.wav");
    EXPECT_EQ(sound::resolveFileText("", "\\SE\\x.wav"), "/SE/x.wav");
}

TEST(CueVolumeTest, AllFourCuesTogetherStayBelowFullScale)
{
    // The files peak at -1 dBFS.
    const double peak = std::pow(10.0, -1.0 / 20.0);
    double total = 0;
    // Adds the peaks as if all fell on the same instant. The volumes may total about 143 before
    // the sum reaches 1.0.
    for (const auto& c : sound::kCues)
        total += c.volume / 128.0 * peak;
    EXPECT_LT(total, 1.0);
}

} // namespace
