// The cue table: where each cue's file is looked for, and how it is played.

#include "sound/Cues.h"

#include <gtest/gtest.h>

namespace {

// fileName is the whole resolved path, so each row checks the folder, the separators and the
// extension together.
struct CueCase {
    sound::Cue cue;
    sound::Device device;
    const char* fileName;
};

class CueTest : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueTest, EachCuePlaysItsOwnFileFromTheSeFolderOnItsDevice)
{
    const CueCase& c = GetParam();
    // The space in the program folder must come through as it is, neither quoted nor escaped.
    EXPECT_EQ(sound::cueFile("/opt/horse race", c.cue), c.fileName);
    EXPECT_EQ(sound::setup(c.cue).device, c.device);
}

INSTANTIATE_TEST_SUITE_P(
    Cues, CueTest,
    ::testing::Values(CueCase{sound::Cue::Fanfare, sound::Device::Midi, "/opt/horse race/SE/fan2.mid"},
                      CueCase{sound::Cue::Gate, sound::Device::Wave, "/opt/horse race/SE/gate2.wav"},
                      CueCase{sound::Cue::Hoofbeats, sound::Device::Wave, "/opt/horse race/SE/asioto10.wav"},
                      CueCase{sound::Cue::Cheer, sound::Device::Wave, "/opt/horse race/SE/kansei.wav"}));

TEST(CueFileTest, OnlyTheFileTextsBackslashesBecomeSeparators)
{
    // A backslash is a legal character in a Linux folder name; converting after joining would give
    // /home/a/b/SE/x.wav, another folder.
    EXPECT_EQ(sound::resolveFileText("/home/a\\b", "\\SE\\x.wav"), "/home/a\\b/SE/x.wav");
    // An empty folder puts nothing in front.
    EXPECT_EQ(sound::resolveFileText("", "\\SE\\x.wav"), "/SE/x.wav");
}

} // namespace
