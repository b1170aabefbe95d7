#pragma once

// Amplitude envelopes shared by every synthesised cue.

#include <cmath>
#include <numbers>

namespace soundgen {

// Struck sounds: a raised-cosine rise over `attack` seconds, then exponential decay with
// time constant `decay`. The short rise keeps even the sharpest hit free of a click.
inline double percussive(double t, double attack, double decay)
{
    if (t < 0.0)
        return 0.0;
    if (t < attack)
        return 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
    return std::exp(-(t - attack) / decay);
}

// Sustained sounds: raised-cosine rise, flat for `hold`, raised-cosine fall.
inline double trapezoid(double t, double attack, double hold, double release)
{
    if (t < 0.0)
        return 0.0;
    if (t < attack)
        return 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
    t -= attack;
    if (t < hold)
        return 1.0;
    t -= hold;
    if (t < release)
        return 0.5 + 0.5 * std::cos(std::numbers::pi * t / release);
    return 0.0;
}

} // namespace soundgen
