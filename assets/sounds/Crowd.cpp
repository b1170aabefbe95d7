// The stands at the finish: a few dozen voices shouting vowels at raised pitch, a wash of
// breath and distant voices under them, and a handful of nearby shouts that stand out.
// It swells within about half a second and holds.
#include "SoundCues.h"

#include "Biquad.h"
#include "Envelope.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sounds {

namespace {

constexpr double kLength = 5.0;
constexpr double kSwell = 0.5;
constexpr int kCrowdVoices = 80;
constexpr int kStandoutShouts = 7;
constexpr double kPeakDbfs = -7.0;

struct Vowel {
    double formants[3];
    double bandwidths[3];
};

// "a", "o", "e", "u" and "ae" as shouted: first formants raised by the open, strained throat.
constexpr Vowel kVowels[] = {
    {{850.0, 1250.0, 2600.0}, {90.0, 110.0, 160.0}}, {{580.0, 950.0, 2500.0}, {80.0, 100.0, 150.0}},
    {{600.0, 1850.0, 2650.0}, {80.0, 110.0, 160.0}}, {{420.0, 850.0, 2400.0}, {70.0, 100.0, 150.0}},
    {{760.0, 1700.0, 2550.0}, {90.0, 110.0, 160.0}},
};
constexpr double kFormantGains[] = {1.0, 1.0, 0.8};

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

struct ShoutShape {
    double start;
    double length;
    double pitch; // Hz at the top of the shout
    double rise; // share of the pitch the shout starts below its top
    int vowel;
    int nextVowel; // vowels glide, as in "yeah" or "wow"
};

// One person shouting a sequence of shouts: buzz and breath through three formants.
std::vector<double> voice(SeededRandom& random, const std::vector<ShoutShape>& shouts)
{
    std::vector<double> out(framesFor(kLength), 0.0);
    const double vibratoRate = random.range(4.5, 6.5);
    const double vibratoDepth = random.range(0.008, 0.02);
    Biquad breathColour = Biquad::highPass(1200.0, 0.7, kSampleRate);
    for (const ShoutShape& shout : shouts) {
        Buzz buzz;
        Biquad formants[3];
        const std::size_t first = framesFor(shout.start);
        const std::size_t last = std::min(out.size(), framesFor(shout.start + shout.length));
        double jitter = 0.0;
        for (std::size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            const double share = t / shout.length;
            if ((i - first) % 32 == 0) {
                const Vowel& a = kVowels[shout.vowel];
                const Vowel& b = kVowels[shout.nextVowel];
                const double glide = std::clamp((share - 0.2) / 0.5, 0.0, 1.0);
                for (int k = 0; k < 3; ++k) {
                    const double frequency = a.formants[k] + (b.formants[k] - a.formants[k]) * glide;
                    const double bandwidth = a.bandwidths[k] + (b.bandwidths[k] - a.bandwidths[k]) * glide;
                    formants[k].setBandPass(frequency, frequency / bandwidth, kSampleRate);
                }
                jitter = 0.98 * jitter + 0.02 * random.gaussian();
            }
            // Shouts scoop up to their pitch and sag a little as breath runs out.
            const double contour = 1.0 - shout.rise * std::exp(-t / 0.08) - 0.06 * share;
            const double pitch = shout.pitch * contour
                * (1.0 + vibratoDepth * std::sin(2.0 * std::numbers::pi * vibratoRate * t) + 0.01 * jitter);
            const double source = buzz.next(pitch) + 0.25 * breathColour.process(random.bipolar());
            double sample = 0.0;
            for (int k = 0; k < 3; ++k)
                sample += kFormantGains[k] * formants[k].process(source);
            out[i] += trapezoid(t, 0.06, shout.length - 0.22, 0.16) * sample;
        }
    }
    return out;
}

double crowdPitch(SeededRandom& random)
{
    // Roughly two men to each woman in the stands, all shouting well above speaking pitch.
    return random.uniform() < 0.65 ? random.range(140.0, 240.0) : random.range(260.0, 420.0);
}

ShoutShape randomShout(SeededRandom& random, double start, double pitch, double minimum, double maximum)
{
    const int vowels = static_cast<int>(std::size(kVowels));
    const double length = random.range(minimum, maximum);
    return {start,
            length,
            pitch * random.range(0.92, 1.08),
            random.range(0.08, 0.25),
            random.below(vowels),
            random.below(vowels)};
}

// Breath, scuffle and voices too far away to tell apart, as coloured noise.
void addMurmur(SeededRandom& random, StereoBuffer& buffer)
{
    for (std::vector<double>* channel : {&buffer.left(), &buffer.right()}) {
        Biquad low = Biquad::bandPass(550.0, 0.9, kSampleRate);
        Biquad mid = Biquad::bandPass(1400.0, 1.0, kSampleRate);
        Biquad high = Biquad::bandPass(2700.0, 1.5, kSampleRate);
        const double flutterRate = random.range(3.0, 5.0);
        const double flutterPhase = random.range(0.0, 2.0 * std::numbers::pi);
        for (std::size_t i = 0; i < channel->size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double noise = random.bipolar();
            const double flutter = 1.0 + 0.15 * std::sin(2.0 * std::numbers::pi * flutterRate * t + flutterPhase);
            (*channel)[i]
                += 0.5 * flutter * (low.process(noise) + 0.7 * mid.process(noise) + 0.3 * high.process(noise));
        }
    }
}

} // namespace

StereoBuffer synthesiseCrowd()
{
    SeededRandom random(0xC0FFEE77);
    StereoBuffer buffer(kLength);

    for (int v = 0; v < kCrowdVoices; ++v) {
        const double pitch = crowdPitch(random);
        std::vector<ShoutShape> shouts;
        // Everyone joins in within the swell, then shouts again and again with breaths between.
        double start = random.range(0.0, kSwell * 0.8);
        while (start < kLength) {
            shouts.push_back(randomShout(random, start, pitch, 0.6, 1.6));
            start += shouts.back().length + random.range(0.05, 0.35);
        }
        buffer.addPanned(0, voice(random, shouts), random.range(0.5, 1.0), random.range(-0.9, 0.9));
    }

    for (int s = 0; s < kStandoutShouts; ++s) {
        const double start = 0.15 + s * 0.62 + random.range(0.0, 0.3);
        const ShoutShape shout = randomShout(random, start, crowdPitch(random) * 1.15, 0.7, 1.2);
        buffer.addPanned(0, voice(random, {shout}), random.range(2.5, 3.2), random.range(-0.6, 0.6));
    }

    addMurmur(random, buffer);

    // The whole stand rises to its feet together: a fast swell, then a held roar.
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double level = 1.0 - std::exp(-t / (kSwell / 3.0));
        buffer.left()[i] *= level;
        buffer.right()[i] *= level;
    }

    buffer.finish(kPeakDbfs, 0.005, 0.3);
    return buffer;
}

} // namespace sounds
