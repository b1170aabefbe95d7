// Nine horses at full gallop on turf. Each stride is the four-beat gallop: hind, hind,
// fore, fore in quick succession, then the moment of suspension with all hooves off the
// ground. The field runs at one stride rate with each horse a little ahead or behind, so
// the strides blur into a rolling drum without losing the gap of the suspension.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "SeededRandom.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace sounds {

namespace {

constexpr double kLength = 13.0;
constexpr int kHorses = 9;
constexpr double kStridePeriod = 0.43;
// When each hoof lands within the stride, in seconds: the hind pair, then the fore pair,
// then the suspension for the rest of the stride.
constexpr double kFootfalls[] = {0.0, 0.058, 0.148, 0.210};
// The leading foreleg carries the most weight and lands hardest.
constexpr double kFootfallWeights[] = {0.75, 0.8, 0.9, 1.0};
constexpr double kFieldSpread = 0.011; // seconds either side of the field's beat
constexpr double kStrideJitter = 0.003;
constexpr double kPeakDbfs = -1.0;

// One hoof on turf: a low thud that drops in pitch as the ground gives, plus a short
// dull burst of noise for the grass and soil thrown up.
std::vector<double> hoof(SeededRandom& random)
{
    const double startPitch = random.range(120.0, 165.0);
    const double endPitch = random.range(48.0, 62.0);
    const double thudDecay = random.range(0.016, 0.024);
    std::vector<double> out(framesFor(0.16), 0.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double pitch = endPitch + (startPitch - endPitch) * std::exp(-t / 0.018);
        phase += 2.0 * std::numbers::pi * pitch / kSampleRate;
        out[i] = percussive(t, 0.0015, thudDecay) * std::sin(phase);
    }

    Biquad turf = Biquad::bandPass(random.range(600.0, 900.0), 0.8, kSampleRate);
    Biquad crunch = Biquad::bandPass(random.range(2200.0, 3000.0), 1.2, kSampleRate);
    const double turfGain = random.range(0.35, 0.5);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double noise = random.bipolar();
        out[i] += turfGain * percussive(t, 0.0008, 0.014) * turf.process(noise);
        out[i] += 0.5 * turfGain * percussive(t, 0.0005, 0.006) * crunch.process(noise);
    }
    return out;
}

struct Horse {
    double offset; // seconds ahead (-) or behind (+) the field's beat
    double gain; // nearer horses are louder
    double pan;
    double wanderRate; // Hz of the slow drift about its place
    double footfallShift[std::size(kFootfalls)];
};

} // namespace

StereoBuffer synthesiseHoofbeats()
{
    SeededRandom random(0xA5105110);
    StereoBuffer buffer(kLength);

    std::vector<Horse> field;
    for (int h = 0; h < kHorses; ++h) {
        Horse horse{};
        horse.offset = random.range(-kFieldSpread, kFieldSpread);
        horse.gain = random.range(0.55, 1.0);
        horse.pan = random.range(-0.7, 0.7);
        horse.wanderRate = random.range(0.05, 0.15);
        for (double& shift : horse.footfallShift)
            shift = random.range(-0.004, 0.004);
        field.push_back(horse);
    }

    for (const Horse& horse : field) {
        const double wanderPhase = random.range(0.0, 2.0 * std::numbers::pi);
        // Begin a stride early so the first second is already full of horses.
        for (double stride = -kStridePeriod; stride < kLength; stride += kStridePeriod) {
            const double wander = 0.004 * std::sin(2.0 * std::numbers::pi * horse.wanderRate * stride + wanderPhase);
            for (std::size_t f = 0; f < std::size(kFootfalls); ++f) {
                const double when = stride + horse.offset + wander + kFootfalls[f] + horse.footfallShift[f]
                    + kStrideJitter * random.bipolar();
                const double weight = kFootfallWeights[f] * random.range(0.85, 1.0);
                if (when < 0.0)
                    continue;
                buffer.addPanned(framesFor(when), hoof(random), horse.gain * weight, horse.pan);
            }
        }
    }

    buffer.finish(kPeakDbfs, 0.1, 0.01);
    return buffer;
}

} // namespace sounds
