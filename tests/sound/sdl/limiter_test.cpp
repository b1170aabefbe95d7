// The limiter at the end of the mix: what it leaves alone, how far it lets a peak go, and
// how it recovers; and on tones, as a listener meets it: how soon it turns a loud onset down,
// how long it takes to give the level back, and what its pumping does to a loud low tone.
#include "sound/sdl/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace {

using sound::PeakLimiter;

constexpr int kRate = 44100;

std::int16_t level(double share)
{
    return static_cast<std::int16_t>(std::lround(share * 32767));
}

double share(std::int16_t sample)
{
    return std::abs(static_cast<double>(sample)) / 32768.0;
}

struct Peak {
    double in;
    double lowest; // what it may come out at, at least
    double highest;
};

class LimiterPeak : public testing::TestWithParam<Peak> {};

TEST_P(LimiterPeak, LeavesAPeakBetweenTheKneeAndTheCeiling)
{
    const Peak peak = GetParam();
    PeakLimiter limiter(kRate);
    std::vector<std::int16_t> frames = {level(peak.in), level(-peak.in)};
    limiter.process(frames, 2);
    EXPECT_GE(share(frames[0]), peak.lowest);
    EXPECT_LE(share(frames[0]), peak.highest);
    EXPECT_EQ(frames[0], -frames[1]);
}

INSTANTIATE_TEST_SUITE_P(Levels, LimiterPeak,
                         testing::Values(Peak{0.3, 0.2999, 0.3001}, // quiet: untouched
                                         Peak{0.70, 0.6999, 0.7001}, // just under the knee
                                         Peak{0.8, 0.75, 0.8}, // bent a little
                                         Peak{1.0, 0.85, PeakLimiter::kCeiling})); // full scale stays under -1 dBFS

TEST(Limiter, TurnsBothChannelsDownTogether)
{
    PeakLimiter limiter(kRate);
    std::vector<std::int16_t> frames = {level(1.0), level(0.5)};
    limiter.process(frames, 2);
    const double gain = share(frames[0]) / 1.0;
    EXPECT_LT(gain, 0.9);
    EXPECT_NEAR(share(frames[1]), 0.5 * gain, 1e-3) << "the quieter channel keeps its place in the image";
}

TEST(Limiter, RecoversOverItsReleaseAcrossBuffers)
{
    PeakLimiter limiter(kRate);
    std::vector<std::int16_t> peak = {level(1.0), level(1.0)};
    limiter.process(peak, 2);

    // Right after the peak a quiet frame is still turned down...
    std::vector<std::int16_t> soon(2 * 64, level(0.5));
    limiter.process(soon, 2);
    EXPECT_LT(share(soon[0]), 0.49);
    // ...and after a few release times, in later buffers, it passes at its own level again.
    std::vector<std::int16_t> quiet(2 * static_cast<int>(6 * PeakLimiter::kReleaseSeconds * kRate), level(0.5));
    limiter.process(quiet, 2);
    EXPECT_NEAR(share(quiet.back()), 0.5, 0.002);
}

constexpr int kChannels = 2;
// The mixer hands the limiter one buffer at a time.
constexpr std::size_t kBufferFrames = 1024;
// The gain comes back over a few tens of milliseconds: slower is heard as the level dropping
// out after every loud moment, faster as a buzz on low tones.
constexpr double kFastestRelease = 0.035;
constexpr double kSlowestRelease = 0.07;

// A stretch of one sine tone, the same on both channels.
struct Tone {
    double hertz;
    double level; // of full scale
    double seconds;
};

// The tones one after another, phase continuous, as interleaved 16-bit frames.
std::vector<std::int16_t> render(const std::vector<Tone>& tones)
{
    std::vector<std::int16_t> samples;
    double phase = 0;
    for (const Tone& tone : tones) {
        const auto frames = static_cast<std::size_t>(std::lround(tone.seconds * kRate));
        for (std::size_t i = 0; i < frames; ++i) {
            const auto sample = static_cast<std::int16_t>(std::lround(tone.level * 32767 * std::sin(phase)));
            samples.insert(samples.end(), kChannels, sample);
            phase += 2 * std::numbers::pi * tone.hertz / kRate;
        }
    }
    return samples;
}

std::vector<std::int16_t> limited(std::vector<std::int16_t> samples)
{
    PeakLimiter limiter(kRate);
    for (std::size_t at = 0; at < samples.size(); at += kBufferFrames * kChannels) {
        const std::size_t length = std::min(kBufferFrames * kChannels, samples.size() - at);
        limiter.process(std::span(samples).subspan(at, length), kChannels);
    }
    return samples;
}

double signedShare(std::int16_t sample)
{
    return static_cast<double>(sample) / 32768.0;
}

std::size_t frameAt(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// The amplitude of the left channel's component at `hertz`, over frames [from, from + count),
// a whole number of the tone's periods.
double amplitude(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count, double hertz)
{
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = signedShare(samples[(from + i) * kChannels]);
        const double angle = 2 * std::numbers::pi * hertz * static_cast<double>(i) / kRate;
        re += x * std::cos(angle);
        im += x * std::sin(angle);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(count);
}

// Turned down at once: from the first loud frame of a tone that jumps from quiet to full
// scale, no frame gets past the ceiling, and the first loud peak is already held as far
// down as a peak of its height is held.
TEST(PeakLimiterOnATone, TurnsALoudOnsetDownWithinItsFirstPeak)
{
    const std::vector<std::int16_t> in = render({{1000, 0.3, 0.1}, {1000, 1.0, 0.1}});
    const std::vector<std::int16_t> out = limited(in);
    const std::size_t onset = frameAt(0.1);
    double highest = 0;
    for (std::size_t i = onset * kChannels; i < out.size(); ++i)
        highest = std::max(highest, std::abs(signedShare(out[i])));
    EXPECT_LT(highest, PeakLimiter::kCeiling);

    // The first peak of the loud tone: a quarter period of 1 kHz after the onset.
    std::size_t first = onset;
    for (std::size_t i = onset; i < onset + frameAt(0.001); ++i) {
        if (std::abs(in[i * kChannels]) > std::abs(in[first * kChannels]))
            first = i;
    }
    const double peak = std::abs(signedShare(in[first * kChannels]));
    ASSERT_GT(peak, PeakLimiter::kKnee);
    EXPECT_NEAR(std::abs(signedShare(out[first * kChannels])), PeakLimiter::shaped(peak), 0.002)
        << "the first loud peak passes higher than the limiter holds such a peak";
}

// Given back over its release time: after a loud burst, a quiet tone comes back up by all
// but 1/e of the way within the release time, neither snapping back nor lingering down.
TEST(PeakLimiterOnATone, GivesTheLevelBackOverItsReleaseTime)
{
    constexpr double kBurstEnd = 0.3;
    const std::vector<std::int16_t> in = render({{1000, 1.0, kBurstEnd}, {1000, 0.4, 0.5}});
    const std::vector<std::int16_t> out = limited(in);

    // The gain on the quiet tone, read where its samples are large enough to give it.
    struct Reading {
        double seconds;
        double gain;
    };
    std::vector<Reading> gains;
    for (std::size_t i = frameAt(kBurstEnd); i < in.size() / kChannels; ++i) {
        const double x = signedShare(in[i * kChannels]);
        if (std::abs(x) > 0.3)
            gains.push_back({static_cast<double>(i) / kRate - kBurstEnd, signedShare(out[i * kChannels]) / x});
    }
    ASSERT_FALSE(gains.empty());
    const double start = gains.front().gain;
    ASSERT_LT(start, 0.95) << "the burst did not turn the gain down";
    // The time the gain takes to come back by all but 1/e of the way.
    const double target = 1.0 - (1.0 - start) / std::numbers::e;
    const auto back = std::find_if(gains.begin(), gains.end(), [&](const Reading& r) { return r.gain >= target; });
    ASSERT_NE(back, gains.end()) << "the gain never came back";
    EXPECT_GT(back->seconds, kFastestRelease);
    EXPECT_LT(back->seconds, kSlowestRelease);
    EXPECT_NEAR(gains.back().gain, 1.0, 0.003) << "the level is not given back in full";
}

// A loud low tone is turned down on every peak and recovers in between; a recovery short
// against its period would put the pumping into the waveform as harmonics that are heard
// as a buzz.
TEST(PeakLimiterOnATone, KeepsALoudLowToneClean)
{
    constexpr double kHertz = 60;
    const std::vector<std::int16_t> out = limited(render({{kHertz, 1.0, 1.0}}));
    // Thirty whole periods, once the limiter has settled on the tone.
    const std::size_t from = frameAt(0.4);
    const auto count = static_cast<std::size_t>(std::lround(30 * kRate / kHertz));
    const double fundamental = amplitude(out, from, count, kHertz);
    ASSERT_GT(fundamental, PeakLimiter::kKnee);
    double harmonics = 0;
    for (int k = 2; k <= 20; ++k)
        harmonics += std::pow(amplitude(out, from, count, k * kHertz), 2);
    const double decibels = 10 * std::log10(harmonics / (fundamental * fundamental));
    EXPECT_LT(decibels, -38) << "harmonics at " << decibels << " dB";
}

} // namespace
