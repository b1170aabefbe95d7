// The synthesised WAV cues as the build left them in the SE folder: format, length, level,
// clean edges, and the character each cue must keep (the gallop's beat, the held roar).
#include "SoundFileReaders.h"
#include "sound/Cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Measures the built sound files instead of comparing them with stored recordings. cuePath finds a
// cue's file and readWav decodes it; WavCueTest then repeats the general checks of format, length
// and level for three cues. The tests of a single cue's character average the channels with
// mixDown and compare peaks, or RMS windows from envelope, as ratios. The last test runs the
// generator again into a scratch folder and compares bytes. Each test reads its files afresh, so
// their order doesn't matter.
const std::string SeDir = HORSERACE_SE_DIR;

constexpr double kMinusOneDbfs = 0.891251; // 10^(-1/20)

// The cue's file in the SE folder as built, named by the game's own table.
std::string cuePath(sound::Cue cue)
{
    return SeDir + "/" + std::filesystem::path(sound::cueFile("", cue)).filename().string();
}

struct WavCue {
    sound::Cue cue;
    double minSeconds;
    double maxSeconds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in WavCue's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const WavCue& cue, std::ostream* out)
{
    *out << sound::setup(cue.cue).name;
}

class WavCueTest : public testing::TestWithParam<WavCue> {
protected:
    void SetUp() override
    {
        m_wav = readWav(cuePath(GetParam().cue));
        // A fatal failure here keeps GoogleTest from running the test body, so the tests below may
        // count on a file that was read.
        ASSERT_EQ(m_wav.error, "");
    }

    WavData m_wav;
};

std::string cueName(const testing::TestParamInfo<WavCue>& info)
{
    return std::string(sound::setup(info.param.cue).name);
}

double rms(const std::vector<double>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += samples[i] * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Mono mix of the file, for measuring envelopes.
std::vector<double> mixDown(const WavData& wav)
{
    std::vector<double> mono(wav.frames(), 0.0);
    // Dividing by the channel count makes this an average, not a sum: 0.6 and 0.2 in stereo give
    // 0.4.
    for (const std::vector<double>& channel : wav.channelSamples)
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] += channel[i] / wav.channels;
    return mono;
}

// RMS over consecutive windows of `seconds`.
std::vector<double> envelope(const std::vector<double>& mono, int sampleRate, double seconds)
{
    // Truncated to whole samples, and must come to at least one, being the loop's step. 0.01 s at
    // 44100 Hz is 441 samples; 1000 samples then give two values, and the last 118 are left out.
    const auto window = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<double> out;
    for (std::size_t at = 0; at + window <= mono.size(); at += window)
        out.push_back(rms(mono, at, at + window));
    return out;
}

double decibels(double ratio)
{
    // The factor 20 is for amplitudes, so a half is about -6 dB. A ratio of 0 gives minus
    // infinity, which still passes an upper limit such as the gate's -40 dB.
    return 20.0 * std::log10(ratio);
}

TEST_P(WavCueTest, IsSixteenBitPcmAt44100Hz)
{
    EXPECT_EQ(m_wav.format, 1);
    EXPECT_EQ(m_wav.bitsPerSample, 16);
    EXPECT_EQ(m_wav.sampleRate, 44100);
    EXPECT_TRUE(m_wav.channels == 1 || m_wav.channels == 2) << m_wav.channels;
}

TEST_P(WavCueTest, LastsWithinItsBounds)
{
    EXPECT_GE(m_wav.seconds(), GetParam().minSeconds);
    EXPECT_LE(m_wav.seconds(), GetParam().maxSeconds);
}

TEST_P(WavCueTest, PeaksAtMostMinusOneDbfsAndIsNotNearSilent)
{
    double peak = 0.0;
    for (const std::vector<double>& channel : m_wav.channelSamples)
        for (double sample : channel)
            peak = std::max(peak, std::abs(sample));
    EXPECT_LE(peak, kMinusOneDbfs);
    EXPECT_GE(peak, 0.25) << "too quiet to hold its own at the game's mixer volumes";
}

TEST_P(WavCueTest, HasNoDcOffset)
{
    for (const std::vector<double>& channel : m_wav.channelSamples) {
        // The start value must be 0.0: with an int 0, accumulate would truncate the sum at every
        // step.
        const double mean = std::accumulate(channel.begin(), channel.end(), 0.0) / channel.size();
        EXPECT_LT(std::abs(mean), 1e-3);
    }
}

TEST_P(WavCueTest, StartsAndEndsWithoutAClick)
{
    // Over the first and last millisecond the signal must stay close to silence.
    const std::size_t edge = m_wav.sampleRate / 1000;
    for (const std::vector<double>& channel : m_wav.channelSamples) {
        // Keeps the two edges apart and the index from the end in range; at 44100 Hz an edge is 44
        // samples.
        ASSERT_GT(channel.size(), 2 * edge);
        for (std::size_t i = 0; i < edge; ++i) {
            EXPECT_LT(std::abs(channel[i]), 0.01) << "frame " << i;
            EXPECT_LT(std::abs(channel[channel.size() - 1 - i]), 0.01) << "frame from end " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SoundCues, WavCueTest,
                         testing::Values(WavCue{sound::Cue::Gate, 1.0, 2.0}, WavCue{sound::Cue::Hoofbeats, 12.0, 30.0},
                                         WavCue{sound::Cue::Cheer, 4.0, 15.0}),
                         cueName);

TEST(GateSound, OpensWithASharpBangThatDiesAway)
{
    const WavData wav = readWav(cuePath(sound::Cue::Gate));
    ASSERT_EQ(wav.error, "");
    const std::vector<double> env = envelope(mixDown(wav), wav.sampleRate, 0.01);
    // An index into 10 ms windows, so the limit of 15 admits windows that end by 150 ms. Of
    // equally loud windows the first counts.
    const auto loudest = std::max_element(env.begin(), env.end()) - env.begin();
    EXPECT_LT(loudest, 15) << "the loudest 10 ms should fall within the first 150 ms";
    EXPECT_LT(decibels(env.back() / env[loudest]), -40.0);
}

TEST(HoofbeatSound, FadesInOverTheFirstTenthOfASecond)
{
    const WavData wav = readWav(cuePath(sound::Cue::Hoofbeats));
    ASSERT_EQ(wav.error, "");
    const std::vector<double> mono = mixDown(wav);
    const std::size_t tenth = wav.sampleRate / 10;
    double early = 0.0;
    for (std::size_t i = 0; i < tenth / 10; ++i)
        early = std::max(early, std::abs(mono[i]));
    double later = 0.0;
    for (std::size_t i = tenth; i < 10 * tenth; ++i)
        later = std::max(later, std::abs(mono[i]));
    EXPECT_LT(early, 0.05 * later);
}

TEST(HoofbeatSound, KeepsAClearGallopBeat)
{
    const WavData wav = readWav(cuePath(sound::Cue::Hoofbeats));
    ASSERT_EQ(wav.error, "");
    constexpr double kWindow = 0.01;
    std::vector<double> env = envelope(mixDown(wav), wav.sampleRate, kWindow);
    // Drops the first 50 windows, half a second, so that the fade-in doesn't pass for the quiet
    // between beats.
    env.erase(env.begin(), env.begin() + static_cast<std::ptrdiff_t>(0.5 / kWindow));

    // Nine horses each at their own stride fill the suspensions of the others, but the
    // nearest hooves still stand out of the field's rumble. (That no one stride rules the
    // whole field is measured by sound_measures.py.)
    std::vector<double> sorted = env;
    std::sort(sorted.begin(), sorted.end());
    // The 10th and 90th percentiles leave out stray extremes. A 12 s file has 1150 windows here,
    // so these are entries 115 and 1035; the loud one must be between about 2 and 32 times the
    // quiet one.
    const double quiet = sorted[sorted.size() / 10];
    const double loud = sorted[sorted.size() * 9 / 10];
    EXPECT_GT(decibels(loud / quiet), 6.0);
    EXPECT_LT(decibels(loud / quiet), 30.0) << "the field falls silent between strides";
}

TEST(CheerSound, SwellsQuicklyAndHolds)
{
    const WavData wav = readWav(cuePath(sound::Cue::Cheer));
    ASSERT_EQ(wav.error, "");
    const std::vector<double> env = envelope(mixDown(wav), wav.sampleRate, 0.25);
    ASSERT_GE(env.size(), 16u);
    // From 0.75 s to the last second it holds within a few dB of its typical level.
    std::vector<double> hold(env.begin() + 3, env.end() - 4);
    // Puts the median in the middle place without a full sort. It reorders hold, which is why hold
    // is a copy: the loop below needs env in order of time.
    std::nth_element(hold.begin(), hold.begin() + hold.size() / 2, hold.end());
    const double held = hold[hold.size() / 2];
    EXPECT_LT(decibels(env[0] / held), -6.0) << "should swell rather than start at full roar";
    // The same windows as in hold: 3 to 11 when there are 16. Adding 4 on the left avoids an
    // unsigned subtraction.
    for (std::size_t i = 3; i + 4 < env.size(); ++i)
        EXPECT_NEAR(decibels(env[i] / held), 0.0, 4.0) << "window starting " << i * 0.25 << " s";
}

TEST(SoundGenerator, WritesTheSameBytesOnEveryRun)
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("horserace_sounds_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string command = std::string("\"") + HORSERACE_MAKE_SOUNDS + "\" \"" + folder.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (sound::Cue cue : sound::kAllCues) {
        const std::vector<std::uint8_t> built = readBytes(cuePath(cue));
        // Two empty files would compare equal, so the built one must be shown to have content.
        EXPECT_FALSE(built.empty()) << sound::setup(cue).name;
        EXPECT_TRUE(built == readBytes(sound::cueFile(folder.string(), cue))) << sound::setup(cue).name;
    }
    // The soundfont lies beside the fanfare.
    const std::vector<std::uint8_t> font = readBytes(sound::soundFontBeside(cuePath(sound::Cue::Fanfare)));
    EXPECT_FALSE(font.empty());
    EXPECT_TRUE(font == readBytes(sound::soundFontFile(folder.string())));
    std::filesystem::remove_all(folder);
}

} // namespace
