// The audio output is open only while something can sound: closed once the cues are decoded,
// opened by the first cue, resting between cues while more can follow (SDL's audio thread
// then stops mixing; it would mix silence every buffer), and closed once the last cue has
// ended with nothing more to come. Its mixing is watched through a post-mix hook, which runs
// once for every buffer the audio thread mixes; whether it is open, through SDL_mixer.

#include "sound/sdl/AudioOutput.h"
#include "sound/sdl/SdlCuePlayer.h"
#include "sound/sdl/SoundCache.h"
#include "support/Fakes.h"
#include "support/WavFile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::atomic<int> g_buffersMixed{0};

void countBuffer(void*, Uint8*, int)
{
    ++g_buffersMixed;
}

// A mono 16-bit WAV file of the given length; the samples are a quiet square wave.
std::string wavOf(std::chrono::milliseconds length)
{
    const auto samples = static_cast<std::uint32_t>(44100 * length.count() / 1000);
    std::string data;
    data.reserve(2 * samples);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const auto sample = static_cast<std::uint16_t>(i / 50 % 2 ? 1000 : -1000);
        data += static_cast<char>(sample & 0xFF);
        data += static_cast<char>(sample >> 8);
    }
    return testing_support::monoWav(2 * samples, data);
}

// Calls meant for the main thread, kept until the test runs them on its own thread.
class MainThreadCalls {
public:
    sound::ToMainThread hook()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        };
    }

    // Waits for at least one call (giving up after a few seconds), then runs all there are.
    int runWhenThere()
    {
        for (int i = 0; i < 300 && pending() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_mutex);
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
        return static_cast<int>(calls.size());
    }

private:
    std::size_t pending()
    {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
};

class MixerRestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    fs::path folder = fs::temp_directory_path() / ("horserace-rest-" + std::to_string(::getpid()));
    testing_support::ReportedLines reported;
    MainThreadCalls mainThread;

    void SetUp() override { fs::create_directories(folder / "SE"); }
    void TearDown() override
    {
        Mix_SetPostMix(nullptr, nullptr);
        fs::remove_all(folder);
    }

    void write(sound::Cue cue, std::chrono::milliseconds length)
    {
        std::ofstream(sound::cueFile(folder.string(), cue), std::ios::binary) << wavOf(length);
    }

    // Whether the audio thread mixes: it mixes a buffer every few milliseconds while it runs.
    static bool mixing()
    {
        const int before = g_buffersMixed;
        std::this_thread::sleep_for(250ms);
        return g_buffersMixed > before;
    }
};

// Whether SDL_mixer has an output open, once one that was closing has closed.
bool outputOpen(sound::SdlCuePlayer& player)
{
    player.finishClosing();
    return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

TEST_F(MixerRestTest, TheOutputOpensForTheFirstCueRestsBetweenCuesAndClosesAfterTheLastWithNoMoreToCome)
{
    write(sound::Cue::Gate, 100ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    EXPECT_FALSE(outputOpen(player)) << "nothing sounds before the first cue";

    player.play(sound::Cue::Gate);
    ASSERT_TRUE(outputOpen(player));
    // Opening puts the mixer's own hook in place; the counter goes in after it.
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_TRUE(mixing());

    // The cue has ended on the audio thread, which asked for the check on the main thread;
    // more cues can follow, so the output stays open and rests.
    EXPECT_GE(mainThread.runWhenThere(), 1);
    EXPECT_TRUE(outputOpen(player));
    EXPECT_FALSE(mixing());

    player.expectNoMore();
    EXPECT_FALSE(outputOpen(player));

    // Opened again, it plays what was decoded before.
    player.play(sound::Cue::Gate);
    ASSERT_TRUE(outputOpen(player));
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_TRUE(mixing());
    player.close();
}

// The player's driver here is SDL's disk output, which makes its file as it opens: the
// cues are decoded without it, and it is there only from the first cue until the output has
// closed after the last, when SDL's audio goes with it (on a real server, its connection).
TEST_F(MixerRestTest, NoDriverOfTheOutputsIsLoadedBeforeTheFirstCueNorAfterTheOutputCloses)
{
    const fs::path recording = folder / "output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    struct Restore {
        ~Restore() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    } restore;
    write(sound::Cue::Gate, 100ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.finishClosing();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "an audio driver is loaded once the cues are decoded";
    EXPECT_FALSE(fs::exists(recording)) << "the cues were decoded through the output's driver";

    player.play(sound::Cue::Gate);
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(Mix_Playing(sound::mixerChannel(sound::Cue::Gate))) << "the cue decoded before plays";

    player.expectNoMore();
    // The cue ends; the output closes on its thread, which then has the driver quit on the
    // main thread.
    for (int calls = 0; calls < 10 && SDL_WasInit(SDL_INIT_AUDIO) != 0; ++calls)
        mainThread.runWhenThere();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the driver stayed loaded after the output closed";
    player.close();
}

void noEffect(int, void*, int, void*) {}

void noteClosingThread(int, void* closer)
{
    *static_cast<std::thread::id*>(closer) = std::this_thread::get_id();
}

// SDL's close waits for buffers to drain (up to two seconds on PulseAudio with a quiet sink),
// so the main thread, which would freeze for it, only starts it. SDL_mixer lets its effects
// go as it closes, on the thread that closes it.
TEST_F(MixerRestTest, TheOutputClosesOnAThreadOfItsOwn)
{
    write(sound::Cue::Gate, 100ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.play(sound::Cue::Gate);
    std::thread::id closer;
    ASSERT_NE(Mix_RegisterEffect(MIX_CHANNEL_POST, noEffect, noteClosingThread, &closer), 0) << Mix_GetError();
    player.expectNoMore();
    EXPECT_GE(mainThread.runWhenThere(), 1);
    player.finishClosing();
    EXPECT_NE(closer, std::thread::id()) << "the output did not close";
    EXPECT_NE(closer, std::this_thread::get_id()) << "the output closed on the main thread";
    player.close();
}

TEST_F(MixerRestTest, NoMoreToComeWhileACueSoundsClosesTheOutputWhenItEnds)
{
    write(sound::Cue::Gate, 300ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.play(sound::Cue::Gate);
    player.expectNoMore();
    EXPECT_TRUE(outputOpen(player)) << "the gate still sounds";
    EXPECT_GE(mainThread.runWhenThere(), 1);
    EXPECT_FALSE(outputOpen(player));
    player.close();
}

// Start going down opens the output ahead of the fanfare; a press that ends off the button
// starts nothing, and the output closes again.
TEST_F(MixerRestTest, StandingByOpensTheOutputAndNoMoreToComeClosesItWithoutACue)
{
    write(sound::Cue::Gate, 100ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.standBy();
    EXPECT_TRUE(outputOpen(player));
    player.expectNoMore();
    EXPECT_FALSE(outputOpen(player));
    player.standBy();
    player.play(sound::Cue::Gate);
    EXPECT_TRUE(Mix_Playing(sound::mixerChannel(sound::Cue::Gate)));
    player.close();
}

// The output closes on a thread of its own; a press of Start that comes while it is still
// closing (presses on and off the button in quick succession) waits for it and opens anew.
TEST_F(MixerRestTest, OpeningWhileTheOutputIsStillClosingOpensItAnew)
{
    write(sound::Cue::Gate, 100ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    // Only the gate's file is there: the others are reported missing.
    reported.lines.clear();
    for (int press = 0; press < 5; ++press) {
        player.standBy();
        player.expectNoMore();
    }
    player.play(sound::Cue::Gate);
    EXPECT_TRUE(Mix_Playing(sound::mixerChannel(sound::Cue::Gate)));
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_TRUE(mixing());
    EXPECT_TRUE(reported.lines.empty());
    player.close();
    EXPECT_FALSE(outputOpen(player));
}

TEST_F(MixerRestTest, WhileMoreCanComeTheOutputRestsWhenACueEndsByItself)
{
    sound::AudioOutput output(reported.report(), mainThread.hook());
    sound::SoundCache sounds(output, reported.report());
    ASSERT_TRUE(output.open());
    output.expectMore(true);
    output.rest();
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_TRUE(output.resting());
    EXPECT_FALSE(mixing());

    write(sound::Cue::Gate, 100ms);
    const sound::LoadedSound* gate
        = sounds.load(sound::Device::Wave, sound::cueFile(folder.string(), sound::Cue::Gate));
    ASSERT_TRUE(gate);
    Mix_PlayChannel(sound::mixerChannel(sound::Cue::Gate), gate->chunk.get(), 0);
    output.wake();
    EXPECT_FALSE(output.resting());
    EXPECT_TRUE(mixing());

    EXPECT_GE(mainThread.runWhenThere(), 1);
    EXPECT_TRUE(output.resting());
    EXPECT_FALSE(mixing());
    output.close();
}

TEST_F(MixerRestTest, WhileAnotherCueSoundsTheEndOfOneLeavesTheOutputRunning)
{
    write(sound::Cue::Gate, 100ms);
    write(sound::Cue::Hoofbeats, 5000ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.play(sound::Cue::Hoofbeats);
    player.play(sound::Cue::Gate);
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_GE(mainThread.runWhenThere(), 1);
    EXPECT_TRUE(mixing()) << "the hoofbeats still sound";
    player.close();
}

TEST_F(MixerRestTest, StoppingTheLastCueLetsTheOutputRestAndTheNextCueStartsItAgain)
{
    write(sound::Cue::Hoofbeats, 5000ms);
    write(sound::Cue::Cheer, 5000ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    player.play(sound::Cue::Hoofbeats);
    player.play(sound::Cue::Cheer);
    Mix_SetPostMix(&countBuffer, nullptr);
    player.stop(sound::Cue::Hoofbeats);
    mainThread.runWhenThere();
    EXPECT_TRUE(mixing()) << "the cheer still sounds";
    player.stop(sound::Cue::Cheer);
    mainThread.runWhenThere();
    EXPECT_FALSE(mixing());
    player.play(sound::Cue::Cheer);
    EXPECT_TRUE(mixing());
    player.close();
}

// The audio thread waits on the lock the main thread holds; closing must not wait for it.
TEST_F(MixerRestTest, ClosingARestingOutputReturns)
{
    sound::AudioOutput output(reported.report(), mainThread.hook());
    sound::SoundCache sounds(output, reported.report());
    ASSERT_TRUE(output.open());
    output.expectMore(true);
    output.rest();
    ASSERT_TRUE(output.resting());
    output.close();
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(output.open()) << "a mixer closed for good opens no output again";
}

// What runs with the output held can end in the output closing: the last cue halted while
// nothing more is to come. The lock taken is the one released, and the close waits until it
// is: a close begun under it would wait for the audio thread, which waits for the lock. Run
// in a process of its own, which a close that never ends leaves to its alarm rather than
// hanging the suite.
TEST_F(MixerRestTest, AnOutputClosedWhileHeldClosesOnceReleasedAndOpensAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto closeWhileHeld = [this](bool resting) {
        ::alarm(8);
        sound::AudioOutput output(reported.report(), mainThread.hook());
        sound::SoundCache sounds(output, reported.report());
        if (!output.open())
            std::_Exit(2);
        if (resting) {
            output.expectMore(true);
            output.rest();
        }
        output.withOutputHeld([&] {
            output.expectMore(false);
            output.rest();
        });
        if (output.outputOpen())
            std::_Exit(3);
        output.finishClosing();
        if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0)
            std::_Exit(4);
        // Opened again, it mixes.
        if (!output.open())
            std::_Exit(5);
        Mix_SetPostMix(&countBuffer, nullptr);
        if (!mixing())
            std::_Exit(6);
        output.close();
        std::_Exit(0);
    };
    EXPECT_EXIT(closeWhileHeld(false), ::testing::ExitedWithCode(0), "") << "running";
    EXPECT_EXIT(closeWhileHeld(true), ::testing::ExitedWithCode(0), "") << "resting";
}

} // namespace
