// The fanfare's synthesiser against SDL2_mixer's own MIDI music, which played it before: the
// same samples at each volume, with FluidSynth's default polyphony there and the synthesiser's
// own here; its voices never all in use; its fade, its end, a second play and a play taken
// up further on.

#include "MusicPreview.h"
#include "sound/Cues.h"
#include "sound/sdl/MidiSynth.h"
#include "sound/sdl/OutputFormat.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fanfare as the build wrote it, and the soundfont beside it.
const std::string FanfarePath
    = std::string(HORSERACE_SE_DIR) + "/" + fs::path(sound::cueFile("", sound::Cue::Fanfare)).filename().string();
const std::string FontPath = sound::soundFontBeside(FanfarePath);

constexpr int kBufferSamples = sound::kChannels * sound::kChunkFrames;
// Far longer than the fanfare: where a render that never ends stops.
constexpr int kMostBuffers = 30 * sound::kSampleRate / sound::kChunkFrames;

// What SDL2_mixer's music mixed of the fanfare at each volume, into SDL's disk driver with
// the game's buffer, as fast as it can: SDL 2 reads SDL_DISKAUDIODELAY, SDL 3 (under
// sdl2-compat) its own SDL_AUDIO_DISK_TIMESCALE.
std::map<int, soundgen::MusicRender> g_sdlMixer;

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

class MidiSynthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_AUDIO_DISK_TIMESCALE", "0", 1);
        const fs::path raw = fs::temp_directory_path() / ("horserace-midi-synth-" + std::to_string(getpid()) + ".raw");
        for (int volume : {MIX_MAX_VOLUME, 80})
            g_sdlMixer[volume]
                = soundgen::renderMusic(FanfarePath, raw.string(), 30.0, volume, FontPath, sound::kChunkFrames);
        fs::remove(raw);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // As in the game, the synthesiser is made while SDL's audio is up: FluidSynth built on
    // SDL 3 warns otherwise. The silent driver needs no sound server.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    static std::unique_ptr<sound::MidiSynth> load()
    {
        std::string problem;
        auto music = sound::MidiSynth::load(FanfarePath, FontPath, problem);
        EXPECT_TRUE(music) << problem;
        return music;
    }

    // Buffers of the output's size until the music ends, each first filled with a mark that
    // a render leaves only where it writes nothing.
    static std::vector<std::int16_t> renderToEnd(sound::MidiSynth& music, int* peakVoices = nullptr)
    {
        std::vector<std::int16_t> out;
        for (int i = 0; i < kMostBuffers && music.playing(); ++i) {
            std::vector<std::int16_t> buffer(kBufferSamples, 0x5A5A);
            music.render(buffer.data(), sound::kChunkFrames);
            out.insert(out.end(), buffer.begin(), buffer.end());
            if (peakVoices)
                *peakVoices = std::max(*peakVoices, music.voicesInUse());
        }
        return out;
    }
};

class SameSamplesTest : public MidiSynthTest, public ::testing::WithParamInterface<int> {};

// Every sample of the fanfare as SDL2_mixer's music made it: the notes, their levels at the
// volume, the reverb and chorus, and where it ends. FluidSynth there had its default 256
// voices, so this polyphony loses no note either.
TEST_P(SameSamplesTest, TheFanfareIsWhatSdlMixersOwnMusicMade)
{
    const soundgen::MusicRender& theirs = g_sdlMixer.at(GetParam());
    ASSERT_EQ(theirs.error, "");
    auto music = load();
    ASSERT_TRUE(music);
    music->start(GetParam());
    const std::vector<std::int16_t> ours = renderToEnd(*music);
    EXPECT_FALSE(music->playing()) << "still playing after " << kMostBuffers << " buffers";
    ASSERT_GT(ours.size(), static_cast<std::size_t>(5 * sound::kSampleRate * sound::kChannels));
    // The disk driver wrote silence from the opening until the music started, a whole
    // number of buffers.
    const std::vector<std::int16_t>& samples = theirs.samples;
    const auto firstSound = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(firstSound, samples.end());
    const auto start = samples.begin() + (firstSound - samples.begin()) / kBufferSamples * kBufferSamples;
    ASSERT_GE(samples.end() - start, static_cast<long>(ours.size()));
    const auto differ = std::mismatch(ours.begin(), ours.end(), start);
    EXPECT_EQ(differ.first, ours.end()) << "first different sample " << differ.first - ours.begin() << " of "
                                        << ours.size();
    // Nothing of SDL2_mixer's music after the end of ours.
    EXPECT_TRUE(
        std::all_of(start + static_cast<long>(ours.size()), samples.end(), [](std::int16_t s) { return s == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Volumes, SameSamplesTest, ::testing::Values(MIX_MAX_VOLUME, 80));

// A note that finds every voice in use takes the place of one still sounding.
TEST_F(MidiSynthTest, TheFanfareNeverHasAllTheVoicesInUse)
{
    auto music = load();
    ASSERT_TRUE(music);
    music->start(MIX_MAX_VOLUME);
    int peak = 0;
    renderToEnd(*music, &peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, sound::MidiSynth::kPolyphony);
}

// A stop fades the fanfare in SDL_mixer's steps of a buffer: within 15 ms it has ended, said
// so once, and writes nothing more.
TEST_F(MidiSynthTest, AFadeEndsTheMusicWithinItsTimeAndSaysSoOnce)
{
    auto music = load();
    // Played alongside without a fade, for the level the fade takes down.
    auto unfaded = load();
    ASSERT_TRUE(music && unfaded);
    int ends = 0;
    music->onEnd([&] { ++ends; });
    music->start(MIX_MAX_VOLUME);
    unfaded->start(MIX_MAX_VOLUME);
    std::vector<std::int16_t> buffer(kBufferSamples);
    std::vector<std::int16_t> full(kBufferSamples);
    for (int i = 0; i < sound::kSampleRate / sound::kChunkFrames; ++i) {
        music->render(buffer.data(), sound::kChunkFrames);
        unfaded->render(full.data(), sound::kChunkFrames);
    }
    ASSERT_EQ(buffer, full);
    ASSERT_GT(rms(full, 0, full.size()), 100.0);
    music->fadeOut(15);
    // Two steps down, at half the volume and then at none but the reverberation's tail.
    for (double most : {0.6, 0.2}) {
        music->render(buffer.data(), sound::kChunkFrames);
        unfaded->render(full.data(), sound::kChunkFrames);
        EXPECT_LT(rms(buffer, 0, buffer.size()), most * rms(full, 0, full.size()));
    }
    EXPECT_TRUE(music->playing());
    std::vector<std::int16_t> after(kBufferSamples, 0x5A5A);
    music->render(after.data(), sound::kChunkFrames);
    EXPECT_FALSE(music->playing());
    EXPECT_EQ(ends, 1);
    music->render(after.data(), sound::kChunkFrames);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t s) { return s == 0x5A5A; }));
    EXPECT_EQ(ends, 1);
}

// Played through, the fanfare ends by itself and says so once; played again it starts from
// its beginning and lasts as long; halted, it says nothing.
TEST_F(MidiSynthTest, TheFanfareEndsByItselfAndPlaysAgainFromItsStart)
{
    auto music = load();
    ASSERT_TRUE(music);
    int ends = 0;
    music->onEnd([&] { ++ends; });
    music->start(MIX_MAX_VOLUME);
    const std::vector<std::int16_t> first = renderToEnd(*music);
    EXPECT_FALSE(music->playing());
    EXPECT_EQ(ends, 1);
    music->start(MIX_MAX_VOLUME);
    const std::vector<std::int16_t> second = renderToEnd(*music);
    EXPECT_EQ(ends, 2);
    ASSERT_EQ(second.size(), first.size());
    // The same music: the level of each tenth of a second within half a dB, as what the
    // first left in the reverberation and the chorus's sweep differ.
    const std::size_t tenth = sound::kSampleRate / 10 * sound::kChannels;
    for (std::size_t from = 0; from + tenth <= first.size(); from += tenth) {
        const double a = rms(first, from, from + tenth);
        const double b = rms(second, from, from + tenth);
        if (a > 30.0)
            EXPECT_NEAR(20.0 * std::log10(b / a), 0.0, 0.5) << "at " << from / sound::kChannels << " frames";
    }
    music->start(MIX_MAX_VOLUME);
    music->halt();
    EXPECT_FALSE(music->playing());
    EXPECT_EQ(ends, 2);
}

// Wound on, as a lost output that opens again takes it up, the fanfare goes on with exactly
// what it would have played from there.
TEST_F(MidiSynthTest, WoundOnItPlaysOnWithWhatItWouldHavePlayed)
{
    auto straight = load();
    auto wound = load();
    ASSERT_TRUE(straight && wound);
    straight->start(MIX_MAX_VOLUME);
    const std::vector<std::int16_t> whole = renderToEnd(*straight);
    // A point between two of the output's buffers, as the output's clock has it.
    const std::uint64_t from = 3 * sound::kSampleRate + 123;
    wound->start(MIX_MAX_VOLUME);
    wound->windOn(from);
    const std::vector<std::int16_t> rest = renderToEnd(*wound);
    // Each looks for the end after a buffer of its own, which lie apart by the wind's odd
    // frames: the two end within a buffer of each other.
    const std::size_t offset = from * sound::kChannels;
    ASSERT_GT(whole.size(), offset);
    EXPECT_NEAR(static_cast<double>(rest.size()), static_cast<double>(whole.size() - offset), kBufferSamples);
    const std::size_t common = std::min(rest.size(), whole.size() - offset);
    EXPECT_TRUE(
        std::equal(rest.begin(), rest.begin() + static_cast<long>(common), whole.begin() + static_cast<long>(offset)));
    EXPECT_GT(rms(rest, 0, common), 100.0);
}

} // namespace
