// The starting gate: the latches let go with a clack, and the ten front doors are flung
// open by their springs within a few tens of milliseconds of each other. Each door bangs
// against its stop: a heavy thump of the steel frame, then the clang of the panel, damped
// at once by the padding; the frame rattles on its wheels for a moment after.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "ModalStrike.h"
#include "SeededRandom.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

namespace {

constexpr double kLength = 1.2;
constexpr int kDoors = 10;
constexpr double kFirstImpact = 0.015;
constexpr double kImpactSpread = 0.035;
constexpr double kPeakDbfs = -1.0;

// Ratios of the lowest bending modes of a stiff steel frame and panel: far from harmonic,
// which is what makes it clang rather than ring a note.
constexpr double kPanelRatios[] = {1.0, 1.59, 2.14, 2.83, 3.61, 4.47, 5.43, 6.91, 8.12};

// The electromagnets let go of every latch at once: a dry, bright clack.
std::vector<double> latch(SeededRandom& random)
{
    std::vector<Mode> modes;
    for (int i = 0; i < 6; ++i)
        modes.push_back({random.range(1800.0, 5200.0), random.range(0.4, 1.0), random.range(0.004, 0.01)});
    std::vector<double> out = strike(modes, 0.0003);
    Biquad snap = Biquad::bandPass(3000.0, 0.8, kSampleRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        out[i] += 2.0 * percussive(t, 0.0002, 0.003) * snap.process(random.bipolar());
    }
    return out;
}

std::vector<double> bang(SeededRandom& random, double gain)
{
    const double base = random.range(300.0, 560.0);
    std::vector<Mode> modes;
    // The panel: clangs, but the door's padding and hinges kill it within a tenth of a second.
    for (std::size_t i = 0; i < std::size(kPanelRatios); ++i) {
        const double frequency = base * kPanelRatios[i] * random.range(0.97, 1.03);
        const double amplitude = gain * random.range(0.3, 0.8) / (1.0 + 0.25 * i);
        const double decay = random.range(0.03, 0.07) / (1.0 + 0.2 * i);
        modes.push_back({frequency, amplitude, decay});
    }
    // The weight of the door slamming the frame: low modes of the whole steel structure.
    modes.push_back({random.range(55.0, 70.0), gain * 2.6, random.range(0.07, 0.1)});
    modes.push_back({random.range(90.0, 120.0), gain * 2.0, random.range(0.05, 0.07)});
    modes.push_back({random.range(140.0, 180.0), gain * 1.0, 0.035});
    std::vector<double> out = strike(modes, 0.001);

    // The crack of steel on steel: a few milliseconds of bright noise.
    Biquad bright = Biquad::highPass(800.0, 0.7, kSampleRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double envelope = percussive(t, 0.0002, 0.004);
        if (envelope < 1e-6)
            break;
        out[i] += gain * 5.0 * envelope * bright.process(random.bipolar());
    }
    return out;
}

// The frame shaking on its wheels and bolts after the doors hit: ticks that thin out.
std::vector<double> rattle(SeededRandom& random)
{
    std::vector<double> out(framesFor(0.45), 0.0);
    double at = 0.0;
    while (at < 0.4) {
        const double strength = std::exp(-at / 0.1) * random.range(0.4, 1.0);
        std::vector<Mode> modes;
        for (int i = 0; i < 3; ++i)
            modes.push_back({random.range(900.0, 4200.0), strength, random.range(0.003, 0.012)});
        const std::vector<double> tick = strike(modes, 0.0003);
        const std::size_t first = framesFor(at);
        for (std::size_t i = 0; i < tick.size() && first + i < out.size(); ++i)
            out[first + i] += tick[i];
        at += random.range(0.006, 0.03) * (1.0 + 6.0 * at);
    }
    return out;
}

} // namespace

StereoBuffer synthesiseGate()
{
    SeededRandom random(0x6A7E2024);
    StereoBuffer buffer(kLength);

    buffer.addPanned(framesFor(0.002), latch(random), 0.5, 0.0);
    for (int door = 0; door < kDoors; ++door) {
        const double pan = -0.8 + 1.6 * door / (kDoors - 1);
        // The latches release together, so most doors hit their stops in the first few
        // milliseconds and a few stragglers follow.
        const double lag = random.uniform();
        const double when = kFirstImpact + kImpactSpread * lag * lag;
        const double gain = random.range(0.75, 1.0) * (1.0 - 0.4 * lag);
        buffer.addPanned(framesFor(when), bang(random, gain), 1.0, pan);
        const double rebound = when + random.range(0.06, 0.11);
        buffer.addPanned(framesFor(rebound), bang(random, 0.2 * gain), 1.0, pan);
    }
    for (int side = 0; side < 2; ++side)
        buffer.addPanned(framesFor(0.03), rattle(random), 0.25, side == 0 ? -0.6 : 0.6);

    buffer.softLimit(0.5);
    buffer.finish(kPeakDbfs, 0.002, 0.15);
    return buffer;
}

} // namespace soundgen
