#pragma once

// Struck-object synthesis: a sum of exponentially decaying sine modes, the basis of the
// gate's metal and its bell.

#include <vector>

namespace soundgen {

struct Mode {
    double frequency;
    double amplitude;
    double decay; // seconds, time constant
};

// Renders the modes as one strike that rises over `attack` seconds and lasts until the
// slowest mode has died away by 60 dB, so it never ends in a step.
std::vector<double> strike(const std::vector<Mode>& modes, double attack);

} // namespace soundgen
