// The limiter at the end of the mix: what it leaves alone, how far it lets a peak go, and
// how it recovers.
#include "sound/sdl/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

} // namespace
