// The starting gate: the latches let go and the ten front doors are flung open by their
// springs within a few tens of milliseconds of each other, each clanging against its stop
// and bouncing once; the start bell rings briefly over it.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "ModalStrike.h"
#include "SeededRandom.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace sounds {

namespace {

constexpr double kLength = 1.6;
constexpr int kDoors = 10;
constexpr double kFirstImpact = 0.012;
constexpr double kImpactSpread = 0.035;
constexpr double kPeakDbfs = -1.0;

// Ratios of the lowest bending modes of a stiff steel frame and panel: far from harmonic,
// which is what makes it clang rather than ring a note.
constexpr double kPanelRatios[] = {1.0, 1.59, 2.14, 2.83, 3.61, 4.47, 5.43, 6.91, 8.12};

std::vector<double> clang(SeededRandom& random, double gain)
{
    const double base = random.range(330.0, 620.0);
    std::vector<Mode> modes;
    for (std::size_t i = 0; i < std::size(kPanelRatios); ++i) {
        const double frequency = base * kPanelRatios[i] * random.range(0.97, 1.03);
        const double amplitude = gain * random.range(0.4, 1.0) / (1.0 + 0.25 * i);
        const double decay = random.range(0.12, 0.30) / (1.0 + 0.35 * i);
        modes.push_back({frequency, amplitude, decay});
    }
    // The door slamming its stop: a short low knock under the metal.
    modes.push_back({random.range(70.0, 95.0), gain * 1.1, 0.045});
    modes.push_back({random.range(160.0, 210.0), gain * 0.6, 0.03});
    // Rattle of bolts and hinges: scattered high partials that die within a few tens of ms.
    for (int i = 0; i < 12; ++i)
        modes.push_back({random.range(3000.0, 12000.0), gain * random.range(0.15, 0.4), random.range(0.012, 0.05)});
    std::vector<double> out = strike(modes, 0.0004);

    // The crack of the impact itself: a few milliseconds of bright noise.
    Biquad bright = Biquad::highPass(600.0, 0.7, kSampleRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double envelope = percussive(t, 0.0002, 0.004);
        if (envelope < 1e-6)
            break;
        out[i] += gain * 8.0 * envelope * bright.process(random.bipolar());
    }
    return out;
}

// An electric start bell: a clapper hammering a small dome about twenty times a second.
std::vector<double> bell()
{
    constexpr double kFundamental = 1318.0;
    constexpr double kDomeRatios[] = {1.0, 2.42, 2.98, 4.16, 5.41};
    constexpr double kDomeAmplitudes[] = {1.0, 0.55, 0.35, 0.25, 0.15};
    constexpr double kStrikeRate = 21.0;
    constexpr double kRinging = 0.55;

    std::vector<Mode> modes;
    for (std::size_t i = 0; i < std::size(kDomeRatios); ++i)
        modes.push_back({kFundamental * kDomeRatios[i], kDomeAmplitudes[i], 0.35 / (1.0 + 0.5 * i)});
    const std::vector<double> hit = strike(modes, 0.0005);

    std::vector<double> out(framesFor(kRinging) + hit.size(), 0.0);
    const int strikes = static_cast<int>(kRinging * kStrikeRate);
    for (int s = 0; s < strikes; ++s) {
        const std::size_t start = framesFor(s / kStrikeRate);
        // Each stroke adds to the dome's motion; the strokes get lighter as the bell is cut.
        const double weight = 0.35 * (1.0 - 0.5 * s / strikes);
        for (std::size_t i = 0; i < hit.size() && start + i < out.size(); ++i)
            out[start + i] += weight * hit[i];
    }
    return out;
}

} // namespace

StereoBuffer synthesiseGate()
{
    SeededRandom random(0x6A7E2024);
    StereoBuffer buffer(kLength);

    for (int door = 0; door < kDoors; ++door) {
        const double pan = -0.8 + 1.6 * door / (kDoors - 1);
        // The latches release together, so most doors hit their stops in the first few
        // milliseconds and a few stragglers follow.
        const double lag = random.uniform();
        const double when = kFirstImpact + kImpactSpread * lag * lag;
        const double gain = random.range(0.75, 1.0) * (1.0 - 0.4 * lag);
        buffer.addPanned(framesFor(when), clang(random, gain), 1.0, pan);
        const double rebound = when + random.range(0.06, 0.11);
        buffer.addPanned(framesFor(rebound), clang(random, 0.25 * gain), 1.0, pan);
    }

    buffer.addPanned(framesFor(0.005), bell(), 0.8, 0.1);
    buffer.finish(kPeakDbfs, 0.002, 0.15);
    return buffer;
}

} // namespace sounds
