/*
 * Adds the modes into one mono buffer, whose length is fixed beforehand by the slowest of them.
 */
#include "ModalStrike.h"

#include "Envelope.h"
#include "StereoBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

std::vector<double> strike(const std::vector<Mode>& modes, double attack)
{
    // exp(-6.91) is about 0.001, which is 60 dB down.
    constexpr double kSixtyDecibels = 6.91; // time constants
    double longest = 0.0;
    for (const Mode& mode : modes)
        longest = std::max(longest, mode.decay);
    std::vector<double> out(framesFor(attack + kSixtyDecibels * longest), 0.0);
    for (const Mode& mode : modes) {
        // A sine at or above half the sample rate would fold back as a false lower tone, so it is
        // left out.
        if (mode.frequency >= kSampleRate / 2.0)
            continue;
        const double w = 2.0 * std::numbers::pi * mode.frequency / kSampleRate;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            out[i] += mode.amplitude * percussive(t, attack, mode.decay) * std::sin(w * i);
        }
    }
    return out;
}

} // namespace soundgen
