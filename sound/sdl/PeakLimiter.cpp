/*
 * Each frame gets one gain, shared by its channels so their balance holds, and that gain carries
 * over into the next frame and the next call.
 */
#include "sound/sdl/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sound {

// After kReleaseSeconds of quiet frames, the gain's distance from 1 has shrunk to about 37%.
PeakLimiter::PeakLimiter(int sampleRate)
    : m_release(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate)))
{
}

double PeakLimiter::shaped(double peak)
{
    if (peak <= kKnee)
        return peak;
    const double room = kCeiling - kKnee;
    // The slope is 1 at the knee, so the curve joins without a kink; a peak of 1.0 gives about
    // 0.877.
    return kKnee + room * std::tanh((peak - kKnee) / room);
}

void PeakLimiter::process(std::span<std::int16_t> samples, int channels)
{
    constexpr double kFullScale = 32768.0;
    for (std::size_t i = 0; i + channels <= samples.size(); i += channels) {
        int loudest = 0;
        for (int c = 0; c < channels; ++c)
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i + c])));
        const double peak = loudest / kFullScale;
        // Down at once to what the frame needs, back up gently.
        const double needed = peak > kKnee ? shaped(peak) / peak : 1.0;
        // Taking the minimum keeps recovery from lifting a frame above its shaped level.
        m_gain = std::min(needed, m_gain + (1.0 - m_gain) * m_release);
        if (m_gain < 1.0) {
            for (int c = 0; c < channels; ++c)
                samples[i + c] = static_cast<std::int16_t>(std::lround(samples[i + c] * m_gain));
        }
    }
}

} // namespace sound
