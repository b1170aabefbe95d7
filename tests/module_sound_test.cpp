// The channels that bring in the sound module on first use.

#include "sound/ModuleSound.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ModuleSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Plays a cue whose file is missing on channel 2, and returns what was said on stderr.
    static std::string playMissingFile(sound::ModuleSound& sound)
    {
        testing::internal::CaptureStderr();
        sound::MultimediaControl& gate = *sound.channels()[1];
        for (int i = 0; i < 2; ++i) {
            gate.setDeviceType("waveaudio");
            gate.setFileName("/nonexistent/SE/gate2.wav");
            gate.setWait(false);
            gate.setShareable(false);
            gate.command("Open");
            gate.command("play");
            gate.command("stop");
        }
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(ModuleSoundTest, ChannelsPassWhatTheyAreToldToTheModuleOnTheirFirstCommand)
{
    sound::ModuleSound sound(HORSERACE_SOUND_MODULE);
    EXPECT_EQ(playMissingFile(sound), "horserace: /nonexistent/SE/gate2.wav: no such file\n");
}

TEST_F(ModuleSoundTest, AMissingModuleIsReportedOnceAndTheChannelsStaySilent)
{
    sound::ModuleSound sound("/nonexistent/libhorserace_sound.so");
    const std::string err = playMissingFile(sound);
    EXPECT_EQ(err.rfind("horserace: no sound: /nonexistent/libhorserace_sound.so", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    sound.close();
}

} // namespace
