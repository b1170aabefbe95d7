// Nine horses at full gallop on turf. Each horse runs its own stride, a little faster or
// slower than the others and at its own phase, so the field never locks into one pattern:
// four footfalls a stride (hind, hind, fore, fore, then the moment of suspension), a breath
// forced out with every stride, and its own place in the field: near or far, left or right.
// A footfall is the soil giving under the hoof (the low thud), the clod of turf it throws
// (the body of the sound, which small speakers carry) and the click of the shoe. Past the
// middle of the race the field is driven on: the strides quicken and hit harder.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

namespace {

constexpr double kLength = 13.0;
constexpr int kHorses = 9;
constexpr double kSlowestStrides = 2.2; // strides a second
constexpr double kFastestStrides = 2.5;
// When each hoof lands, as a share of the stride: the hind pair, then the fore pair, then
// the suspension for the rest of the stride.
constexpr double kFootfalls[] = {0.0, 0.12, 0.31, 0.44};
// The leading foreleg carries the most weight and lands hardest.
constexpr double kFootfallWeights[] = {0.75, 0.8, 0.9, 1.0};
// The jockeys drive the field on from here (seconds from the gate) to the finish.
constexpr double kDriveStart = 4.4;
constexpr double kDriveRamp = 0.9;
constexpr double kDriveQuickening = 0.12; // strides this much faster
constexpr double kDriveGain = 1.15;
constexpr double kPeakDbfs = -1.0;

// 0 before the drive, rising smoothly to 1 over its ramp.
double drive(double t)
{
    const double share = std::clamp((t - kDriveStart) / kDriveRamp, 0.0, 1.0);
    return share * share * (3.0 - 2.0 * share);
}

// One footfall on turf, for a horse whose distance dulls the top of it.
std::vector<double> hoof(SeededRandom& random, double brightness)
{
    const double startPitch = random.range(110.0, 150.0);
    const double endPitch = random.range(50.0, 65.0);
    const double thudDecay = random.range(0.014, 0.02);
    std::vector<double> out(framesFor(0.12), 0.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double pitch = endPitch + (startPitch - endPitch) * std::exp(-t / 0.015);
        phase += 2.0 * std::numbers::pi * pitch / kSampleRate;
        out[i] = 0.4 * percussive(t, 0.002, thudDecay) * std::sin(phase);
    }

    // The clod: soil and grass thrown up, a dull burst of a few tens of milliseconds with
    // a second, smaller scatter as it lands.
    Biquad clod = Biquad::bandPass(random.range(450.0, 800.0), 0.7, kSampleRate);
    Biquad clodHigh = Biquad::bandPass(random.range(1300.0, 2000.0), 0.9, kSampleRate);
    Biquad click = Biquad::bandPass(random.range(2600.0, 3600.0), 2.0, kSampleRate);
    Biquad distance = Biquad::lowPass(2500.0 + 6000.0 * brightness, 0.7, kSampleRate);
    const double clodGain = random.range(1.1, 1.5);
    const double scatterAt = random.range(0.02, 0.035);
    const double clickGain = random.range(0.5, 0.8) * brightness;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double noise = random.bipolar();
        const double body = percussive(t, 0.001, 0.012) + 0.35 * percussive(t - scatterAt, 0.004, 0.02);
        out[i] += clodGain * body * (clod.process(noise) + 0.6 * clodHigh.process(noise));
        out[i] += clickGain * percussive(t, 0.0003, 0.0025) * click.process(noise);
        out[i] = distance.process(out[i]);
    }
    return out;
}

// The breath a galloping horse forces out once a stride, as the forelegs take its weight:
// a rough, nasal burst of air.
std::vector<double> breath(SeededRandom& random, double length)
{
    std::vector<double> out(framesFor(length), 0.0);
    Biquad nose = Biquad::bandPass(random.range(500.0, 800.0), 1.2, kSampleRate);
    Biquad air = Biquad::bandPass(random.range(1500.0, 2300.0), 1.0, kSampleRate);
    const double flutter = random.range(28.0, 40.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double noise = random.bipolar();
        const double rasp = 1.0 + 0.4 * std::sin(2.0 * std::numbers::pi * flutter * t);
        out[i] = trapezoid(t, 0.03, length * 0.25, length * 0.75 - 0.03) * rasp
            * (nose.process(noise) + 0.5 * air.process(noise));
    }
    return out;
}

struct Horse {
    double strides; // strides a second before the drive
    double phase; // seconds into its stride at the gate
    double gain; // nearer horses are louder
    double brightness; // 0 far away, 1 close by
    double pan;
    double breathGain;
};

// The field's distant rumble and the grass hissing past: never quite silent between hooves.
void addGround(SeededRandom& random, StereoBuffer& buffer)
{
    for (std::vector<double>* channel : {&buffer.left(), &buffer.right()}) {
        Biquad rumble = Biquad::bandPass(180.0, 0.6, kSampleRate);
        Biquad hiss = Biquad::bandPass(3000.0, 0.5, kSampleRate);
        for (std::size_t i = 0; i < channel->size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double noise = random.bipolar();
            (*channel)[i] += (0.012 + 0.008 * drive(t)) * (rumble.process(noise) + hiss.process(noise));
        }
    }
}

} // namespace

StereoBuffer synthesiseHoofbeats()
{
    SeededRandom random(0xA5105110);
    StereoBuffer buffer(kLength);

    std::vector<Horse> field;
    for (int h = 0; h < kHorses; ++h) {
        Horse horse{};
        horse.strides = random.range(kSlowestStrides, kFastestStrides);
        horse.phase = random.range(0.0, 1.0 / horse.strides);
        // Two horses run on the near rail, close enough to hear each hoof; the rest of the
        // field is spread across the track beyond them.
        const double nearness = h < 2 ? random.range(0.85, 1.0) : random.range(0.0, 0.7);
        horse.gain = 0.3 + 0.7 * nearness * nearness;
        horse.brightness = nearness;
        horse.pan = -0.8 + 1.6 * (h + random.range(0.0, 1.0)) / kHorses;
        horse.breathGain = random.range(0.1, 0.16);
        field.push_back(horse);
    }

    for (const Horse& horse : field) {
        const double wanderRate = random.range(0.2, 0.5);
        const double wanderPhase = random.range(0.0, 2.0 * std::numbers::pi);
        // Begin a stride early so the first moment is already full of horses.
        double stride = -horse.phase;
        while (stride < kLength) {
            const double urge = drive(stride);
            const double rate = horse.strides * (1.0 + kDriveQuickening * urge)
                * (1.0 + 0.04 * std::sin(2.0 * std::numbers::pi * wanderRate * stride + wanderPhase))
                * (1.0 + 0.02 * random.bipolar());
            const double period = 1.0 / rate;
            const double effort = horse.gain * (1.0 + (kDriveGain - 1.0) * urge);
            for (std::size_t f = 0; f < std::size(kFootfalls); ++f) {
                const double when = stride + period * kFootfalls[f] + 0.008 * random.bipolar();
                const double weight = kFootfallWeights[f] * random.range(0.8, 1.0);
                if (when >= 0.0)
                    buffer.addPanned(framesFor(when), hoof(random, horse.brightness), effort * weight, horse.pan);
            }
            const double breathAt = stride + period * kFootfalls[2];
            if (breathAt >= 0.0)
                buffer.addPanned(framesFor(breathAt), breath(random, period * 0.45),
                                 horse.breathGain * effort * (1.0 + 0.8 * urge), horse.pan);
            stride += period;
        }
    }

    addGround(random, buffer);
    buffer.softLimit(0.4);
    buffer.finish(kPeakDbfs, 0.1, 0.01);
    return buffer;
}

} // namespace soundgen
