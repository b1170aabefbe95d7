// The audio output rests while nothing sounds: SDL's audio thread stops mixing (it would
// mix silence every 23 ms) from the moment the output opens until a cue starts, and again
// once the last cue has ended or been stopped. Watched through a post-mix hook, which runs
// once for every buffer the audio thread mixes.

#include "sound/sdl/Mixer.h"
#include "sound/sdl/SdlCuePlayer.h"
#include "support/Fakes.h"
#include "support/WavFile.h"

#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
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

    // Whether the audio thread mixes: it mixes a buffer every 23 ms while it runs.
    static bool mixing()
    {
        const int before = g_buffersMixed;
        std::this_thread::sleep_for(250ms);
        return g_buffersMixed > before;
    }
};

TEST_F(MixerRestTest, TheOutputRestsUntilACueStartsAndAgainOnceTheLastHasEndedByItself)
{
    sound::Mixer mixer(reported.report(), mainThread.hook());
    ASSERT_TRUE(mixer.open());
    Mix_SetPostMix(&countBuffer, nullptr);
    EXPECT_TRUE(mixer.resting());
    EXPECT_FALSE(mixing());

    write(sound::Cue::Gate, 100ms);
    const sound::LoadedSound* gate = mixer.load(sound::Device::Wave, sound::cueFile(folder.string(), sound::Cue::Gate));
    ASSERT_TRUE(gate);
    Mix_PlayChannel(sound::mixerChannel(sound::Cue::Gate), gate->chunk, 0);
    mixer.wake();
    EXPECT_FALSE(mixer.resting());
    EXPECT_TRUE(mixing());

    // The cue has ended on the audio thread, which asked for the check on the main thread.
    EXPECT_GE(mainThread.runWhenThere(), 1);
    EXPECT_TRUE(mixer.resting());
    EXPECT_FALSE(mixing());
    mixer.close();
}

TEST_F(MixerRestTest, WhileAnotherCueSoundsTheEndOfOneLeavesTheOutputRunning)
{
    write(sound::Cue::Gate, 100ms);
    write(sound::Cue::Hoofbeats, 5000ms);
    sound::SdlCuePlayer player({folder.string(), reported.report(), mainThread.hook()});
    player.prepare();
    Mix_SetPostMix(&countBuffer, nullptr);
    player.play(sound::Cue::Hoofbeats);
    player.play(sound::Cue::Gate);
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
    Mix_SetPostMix(&countBuffer, nullptr);
    player.play(sound::Cue::Hoofbeats);
    player.play(sound::Cue::Cheer);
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
    sound::Mixer mixer(reported.report(), mainThread.hook());
    ASSERT_TRUE(mixer.open());
    ASSERT_TRUE(mixer.resting());
    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
}

} // namespace
