#pragma once

// The last step of the mix: keeps the sum of the cues playing at once under a ceiling. The
// cues are levelled so that a race fills the headroom, and where the loud moments of
// hoofbeats, crowd and gate happen to coincide, their sum would land anywhere up to full
// scale. Below the knee the mix passes untouched; a louder frame is bent smoothly towards
// the ceiling and never reaches it, and the gain then recovers over a few tens of
// milliseconds, so a run of peaks is turned down rather than each one squared off.

#include <cstdint>
#include <span>

namespace sound {

class PeakLimiter {
public:
    // Levels as a share of full scale.
    static constexpr double kKnee = 0.708; // -3 dBFS
    static constexpr double kCeiling = 0.891; // -1 dBFS
    static constexpr double kReleaseSeconds = 0.05;

    explicit PeakLimiter(int sampleRate);

    // Limits interleaved 16-bit frames in place, carrying the gain from call to call.
    void process(std::span<std::int16_t> samples, int channels);

    // The level a frame peaking at `peak` leaves with, before the release is applied.
    static double shaped(double peak);

private:
    double m_release;
    double m_gain = 1.0;
};

} // namespace sound
