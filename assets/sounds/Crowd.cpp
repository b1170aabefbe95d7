// The stands at the finish. Dozens of people shout, each through a throat of their own (a
// longer or shorter vocal tract, vowels that drift as they shout), so no formant stands
// still across the crowd; some clap and a few whistle, which gives the roar its air. A few
// nearby voices stand out. It all rings in the stadium's reverberation, and the roar
// builds over the second and a half before the finish as more people join and shout
// harder. In the file's last second the voices have stopped and the stadium rings on.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "SeededRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

namespace {

constexpr double kLength = 5.0;
constexpr double kVoicesEnd = kLength - 1.0;
constexpr double kBuild = 1.5; // seconds for the roar to reach its height
constexpr int kCrowdVoices = 70;
constexpr int kStandoutShouts = 7;
constexpr int kClappers = 40;
constexpr int kWhistles = 4;
constexpr double kReverbSeconds = 1.7; // to fall by 60 dB
constexpr double kWet = 0.55;
constexpr double kPeakDbfs = -1.0;

constexpr int kFormants = 4;

struct Vowel {
    double formants[kFormants];
};

// Shouted "a", "o", "e", "u" and "ae" of an average adult throat; each voice scales them by
// its own tract length and each shout lands somewhere between two of them.
constexpr Vowel kVowels[] = {
    {{850.0, 1250.0, 2600.0, 3500.0}}, {{580.0, 950.0, 2500.0, 3400.0}},  {{600.0, 1850.0, 2650.0, 3600.0}},
    {{420.0, 850.0, 2400.0, 3300.0}},  {{760.0, 1700.0, 2550.0, 3550.0}},
};
constexpr double kFormantGains[kFormants] = {1.0, 0.9, 0.6, 0.35};
constexpr double kFormantQ[kFormants] = {8.0, 11.0, 15.0, 18.0};

// A band-limited sawtooth (polyBLEP): the glottal buzz, without aliasing whistles.
class Buzz {
public:
    double next(double frequency)
    {
        const double step = frequency / kSampleRate;
        m_phase += step;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
        double value = 2.0 * m_phase - 1.0;
        if (m_phase < step) {
            const double t = m_phase / step;
            value -= t + t - t * t - 1.0;
        } else if (m_phase > 1.0 - step) {
            const double t = (m_phase - 1.0) / step;
            value -= t * t + t + t + 1.0;
        }
        return value;
    }

private:
    double m_phase = 0.0;
};

// The swell of the whole crowd: a fast first rise as the leaders are seen, then a build to
// full roar.
double swell(double t)
{
    const double build = std::clamp(t / kBuild, 0.0, 1.0);
    return (1.0 - std::exp(-t / 0.12)) * (0.4 + 0.6 * build * build * (3.0 - 2.0 * build));
}

struct ShoutShape {
    double start;
    double length;
    double pitch; // Hz at the top of the shout
    double rise; // share of the pitch the shout starts below its top
    std::array<double, kFormants> from; // formant frequencies at the start and the end
    std::array<double, kFormants> to;
};

std::array<double, kFormants> randomVowel(SeededRandom& random, double tract)
{
    const int vowels = static_cast<int>(std::size(kVowels));
    const Vowel& a = kVowels[random.below(vowels)];
    const Vowel& b = kVowels[random.below(vowels)];
    const double mix = random.uniform();
    std::array<double, kFormants> out{};
    for (int k = 0; k < kFormants; ++k)
        out[k] = tract * (a.formants[k] + (b.formants[k] - a.formants[k]) * mix) * random.range(0.8, 1.2);
    return out;
}

// One person shouting a sequence of shouts: buzz and breath through four formants.
std::vector<double> voice(SeededRandom& random, const std::vector<ShoutShape>& shouts, double breathiness)
{
    std::vector<double> out(framesFor(kLength), 0.0);
    const double vibratoRate = random.range(4.5, 6.5);
    const double vibratoDepth = random.range(0.008, 0.02);
    Biquad breathColour = Biquad::highPass(2500.0, 0.7, kSampleRate);
    for (const ShoutShape& shout : shouts) {
        Buzz buzz;
        Biquad formants[kFormants];
        const std::size_t first = framesFor(shout.start);
        const std::size_t last = std::min(out.size(), framesFor(std::min(shout.start + shout.length, kVoicesEnd)));
        double jitter = 0.0;
        for (std::size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            const double share = t / shout.length;
            if ((i - first) % 32 == 0) {
                const double glide = std::clamp((share - 0.1) / 0.7, 0.0, 1.0);
                for (int k = 0; k < kFormants; ++k) {
                    const double frequency = shout.from[k] + (shout.to[k] - shout.from[k]) * glide;
                    formants[k].setBandPass(frequency, kFormantQ[k], kSampleRate);
                }
                jitter = 0.98 * jitter + 0.02 * random.gaussian();
            }
            // Shouts scoop up to their pitch and sag a little as breath runs out.
            const double contour = 1.0 - shout.rise * std::exp(-t / 0.08) - 0.12 * share;
            const double pitch = shout.pitch * contour
                * (1.0 + vibratoDepth * std::sin(2.0 * std::numbers::pi * vibratoRate * t) + 0.01 * jitter);
            const double breath = breathColour.process(random.bipolar());
            const double source = buzz.next(pitch) + breathiness * breath;
            // The rush of air past a strained throat comes through whatever the vowel.
            double sample = 0.12 * breathiness * breath;
            for (int k = 0; k < kFormants; ++k)
                sample += kFormantGains[k] * formants[k].process(source);
            const double ending = std::max(0.0, kVoicesEnd - shout.start - t);
            out[i] += trapezoid(t, 0.05, shout.length - 0.2, 0.15) * std::min(1.0, ending / 0.15) * sample;
        }
    }
    return out;
}

double crowdPitch(SeededRandom& random)
{
    // Roughly two men to each woman in the stands, all shouting well above speaking pitch.
    return random.uniform() < 0.65 ? random.range(150.0, 260.0) : random.range(280.0, 440.0);
}

// Women's and children's tracts are shorter, which raises every formant.
double tractFor(double pitch, SeededRandom& random)
{
    return (pitch > 270.0 ? 1.14 : 1.0) * random.range(0.85, 1.15);
}

ShoutShape randomShout(SeededRandom& random, double start, double pitch, double tract, double minimum, double maximum)
{
    const double length = random.range(minimum, maximum);
    const double top = pitch * random.range(0.85, 1.15);
    const double rise = random.range(0.08, 0.25);
    const std::array<double, kFormants> from = randomVowel(random, tract);
    return {start, length, top, rise, from, randomVowel(random, tract)};
}

// Hands clapping, each pair at its own pace: short bright cracks.
std::vector<double> clapper(SeededRandom& random)
{
    std::vector<double> out(framesFor(kLength), 0.0);
    const double rate = random.range(3.5, 5.5);
    Biquad palm = Biquad::bandPass(random.range(1100.0, 2400.0), 1.0, kSampleRate);
    Biquad crack = Biquad::highPass(3500.0, 0.7, kSampleRate);
    double at = random.range(0.1, kBuild);
    while (at < kVoicesEnd - 0.05) {
        const std::size_t first = framesFor(at);
        const double strength = random.range(0.6, 1.0);
        for (std::size_t i = first; i < std::min(out.size(), first + framesFor(0.03)); ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            const double noise = random.bipolar();
            out[i] += strength * percussive(t, 0.0004, 0.006) * (palm.process(noise) + 1.2 * crack.process(noise));
        }
        at += (1.0 + 0.08 * random.bipolar()) / rate;
    }
    return out;
}

// A two-finger whistle: a pure tone near 3 kHz that leaps up and slides, with a little air.
std::vector<double> whistle(SeededRandom& random, double start)
{
    std::vector<double> out(framesFor(kLength), 0.0);
    const double length = random.range(0.3, 0.6);
    const double low = random.range(1800.0, 2600.0);
    const double high = low * random.range(1.25, 1.5);
    const bool falls = random.uniform() < 0.5;
    Biquad air = Biquad::bandPass(high, 4.0, kSampleRate);
    const std::size_t first = framesFor(start);
    const std::size_t last = std::min(out.size(), framesFor(std::min(start + length, kVoicesEnd)));
    double phase = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i - first) / kSampleRate;
        const double share = t / length;
        const double sweep = falls ? 1.0 - share : std::min(1.0, share * 3.0);
        const double frequency
            = (low + (high - low) * sweep) * (1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 7.0 * t));
        phase += 2.0 * std::numbers::pi * frequency / kSampleRate;
        out[i] = trapezoid(t, 0.04, length - 0.12, 0.08) * (std::sin(phase) + 0.3 * air.process(random.bipolar()));
    }
    return out;
}

// The stadium: a feedback delay network of eight lines, their lengths prime and spread so
// that the echoes blur into one diffuse ring, damped a little in the highs as air damps them.
void addReverb(StereoBuffer& buffer)
{
    constexpr std::array<int, 8> kDelays = {1423, 1777, 2113, 2437, 2801, 3169, 3527, 3889};
    constexpr int kPreDelay = 900; // about 20 ms
    std::array<std::vector<double>, 8> lines;
    std::array<std::size_t, 8> at{};
    std::array<double, 8> gains{};
    std::array<double, 8> damped{};
    for (std::size_t k = 0; k < kDelays.size(); ++k) {
        lines[k].assign(kDelays[k], 0.0);
        gains[k] = std::pow(10.0, -3.0 * kDelays[k] / (kReverbSeconds * kSampleRate));
    }
    std::vector<double> input(buffer.frames(), 0.0);
    for (std::size_t i = kPreDelay; i < buffer.frames(); ++i)
        input[i] = 0.5 * (buffer.left()[i - kPreDelay] + buffer.right()[i - kPreDelay]);

    constexpr double kDamping = 0.25;
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        std::array<double, 8> out{};
        double sum = 0.0;
        for (std::size_t k = 0; k < kDelays.size(); ++k) {
            damped[k] = (1.0 - kDamping) * lines[k][at[k]] + kDamping * damped[k];
            out[k] = gains[k] * damped[k];
            sum += out[k];
        }
        // Householder feedback: every line feeds every other, losing no energy itself.
        const double spread = 2.0 * sum / kDelays.size();
        double left = 0.0;
        double right = 0.0;
        for (std::size_t k = 0; k < kDelays.size(); ++k) {
            const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
            lines[k][at[k]] = out[k] - spread + sign * input[i];
            at[k] = (at[k] + 1) % lines[k].size();
            (k % 2 == 0 ? left : right) += sign * out[k];
        }
        buffer.left()[i] += kWet * 0.5 * left;
        buffer.right()[i] += kWet * 0.5 * right;
    }
}

} // namespace

StereoBuffer synthesiseCrowd()
{
    SeededRandom random(0xC0FFEE77);
    StereoBuffer buffer(kLength);

    for (int v = 0; v < kCrowdVoices; ++v) {
        const double pitch = crowdPitch(random);
        const double tract = tractFor(pitch, random);
        std::vector<ShoutShape> shouts;
        // People join in through the build, then shout again and again with breaths between.
        double start = random.range(0.0, kBuild * 0.8);
        while (start < kVoicesEnd) {
            shouts.push_back(randomShout(random, start, pitch, tract, 0.6, 1.6));
            start += shouts.back().length + random.range(0.05, 0.35);
        }
        buffer.addPanned(0, voice(random, shouts, random.range(0.35, 0.7)), random.range(0.5, 1.0),
                         random.range(-0.9, 0.9));
    }

    for (int s = 0; s < kStandoutShouts; ++s) {
        const double start = 0.15 + s * 0.55 + random.range(0.0, 0.3);
        const double pitch = crowdPitch(random) * 1.15;
        ShoutShape shout = randomShout(random, start, pitch, tractFor(pitch, random), 0.7, 1.2);
        // A shout that carries over the roar swoops up to its top from well below.
        shout.rise = random.range(0.25, 0.4);
        buffer.addPanned(0, voice(random, {shout}, 0.5), random.range(1.1, 1.5), random.range(-0.6, 0.6));
    }

    for (int c = 0; c < kClappers; ++c)
        buffer.addPanned(0, clapper(random), random.range(0.5, 0.9), random.range(-0.9, 0.9));
    for (int w = 0; w < kWhistles; ++w)
        buffer.addPanned(0, whistle(random, random.range(0.3, kVoicesEnd - 0.8)), random.range(0.12, 0.2),
                         random.range(-0.8, 0.8));

    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        const double level = swell(static_cast<double>(i) / kSampleRate);
        buffer.left()[i] *= level;
        buffer.right()[i] *= level;
    }
    addReverb(buffer);
    // The air between the stands and the track takes the very top off.
    for (std::vector<double>* channel : {&buffer.left(), &buffer.right()}) {
        Biquad air = Biquad::lowPass(11000.0, 0.7, kSampleRate);
        for (double& sample : *channel)
            sample = air.process(sample);
    }

    buffer.softLimit(0.6);
    buffer.finish(kPeakDbfs, 0.005, 0.15);
    return buffer;
}

} // namespace soundgen
