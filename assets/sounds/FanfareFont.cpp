// The soundfont the fanfare is played with: the instruments fan2.mid calls for, sampled
// from our own synthesis. The brass are additive: harmonics under a roll-off that opens
// with loudness (three velocity layers, darker to brighter), a formant of the bell, and a
// lip attack in which the pitch rises into the note, the upper harmonics speak after the
// lower ones, the tone swells a little past its level and a breath of noise goes with it.
// Past the attack the tone is strictly periodic and loops seamlessly for as long as the
// note is held; the synthesiser's vibrato sets in a third of a second after the onset. The
// timpani and drums are struck modes and noise, played to their own end.
#include "SoundCues.h"

#include "Biquad.h"
#include "ByteWriter.h"
#include "Envelope.h"
#include "SeededRandom.h"
#include "SoundFontFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

namespace {

using sf2::Generator;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The sustained level of every brass sample, as RMS of full scale; the velocity curve and
// each instrument's attenuation set the level it is played at.
constexpr double kBrassRms = 0.26;
constexpr double kHighestHarmonic = 11000.0;

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

std::vector<std::int16_t> toPoints(const std::vector<double>& signal, double gain)
{
    std::vector<std::int16_t> points(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        points[i] = static_cast<std::int16_t>(std::lround(std::clamp(signal[i] * gain, -1.0, 1.0) * 32767.0));
    return points;
}

double peakOf(const std::vector<double>& signal)
{
    double peak = 0.0;
    for (double x : signal)
        peak = std::max(peak, std::abs(x));
    return peak;
}

struct BrassVoice {
    const char* name;
    std::vector<int> roots; // the sampled keys
    double darkCutoff; // Hz: where the harmonics roll off in the softest layer
    double brightCutoff; // and in the loudest
    double slope; // the roll-off's order
    double formant; // Hz: the bell's resonance
    double rise; // seconds for the fundamental to speak
    double settle; // seconds after which the tone is steady
    double scoopCents; // how far below the note the lips start
    double breath; // the attack's noise, against the tone
    double vibratoCents;
    double release; // seconds
    int attenuation; // centibels
};

// The velocity layers and the loudness each is synthesised at, from 0 (soft) to 1 (full).
struct Layer {
    int lowVelocity;
    int highVelocity;
    double loudness;
};
constexpr Layer kBrassLayers[] = {{0, 84, 0.3}, {85, 109, 0.65}, {110, 127, 1.0}};

// The loop: a whole number of periods in a whole number of points, the one among lengths
// from 50 to 100 ms whose pitch comes nearest the note's. Returns the length and the
// frequency it makes exact.
std::pair<std::uint32_t, double> loopFor(double frequency)
{
    std::uint32_t best = 0;
    double bestError = 1.0;
    double bestFrequency = frequency;
    for (std::uint32_t length = kSampleRate / 20; length <= kSampleRate / 10; ++length) {
        const double periods = std::round(frequency * length / kSampleRate);
        const double exact = periods * kSampleRate / length;
        const double error = std::abs(exact / frequency - 1.0);
        if (error < bestError) {
            best = length;
            bestError = error;
            bestFrequency = exact;
        }
    }
    return {best, bestFrequency};
}

sf2::Sample brassSample(const BrassVoice& voice, int key, const Layer& layer, std::uint64_t seed)
{
    const double loudness = layer.loudness;
    const auto [loopLength, f] = loopFor(keyFrequency(key));
    const auto loopBegin = static_cast<std::uint32_t>(std::ceil(voice.settle * kSampleRate));
    const std::size_t length = loopBegin + loopLength + 8;

    const double cutoff = voice.darkCutoff * std::pow(voice.brightCutoff / voice.darkCutoff, loudness);
    std::vector<double> amplitude;
    for (int k = 1; k * f < kHighestHarmonic; ++k) {
        const double hz = k * f;
        const double rollOff = 1.0 / std::pow(1.0 + (hz / cutoff) * (hz / cutoff), voice.slope / 2.0);
        const double octavesFromFormant = std::log2(hz / voice.formant) / 0.7;
        const double formant = 1.0 + std::exp(-octavesFromFormant * octavesFromFormant);
        amplitude.push_back(rollOff * formant * (k == 1 ? 0.8 : 1.0));
    }
    SeededRandom random(seed);
    std::vector<double> phase(amplitude.size());
    for (double& p : phase)
        p = random.range(0.0, kTwoPi);

    // The pitch scoop is over well before the tone settles; from then on the fundamental's
    // phase advances by exactly a loop's worth of periods over the loop.
    const double scoopEnd = std::min(voice.rise * 2.5, voice.settle * 0.8);
    const double scoop = voice.scoopCents * (1.0 - 0.5 * loudness);
    const double swell = 0.35 * loudness;
    Biquad breathBand = Biquad::bandPass(voice.formant * 2.0, 0.8, kSampleRate);
    std::vector<double> out(length, 0.0);
    double fundamental = 0.0;
    const auto scoopFrames = static_cast<std::size_t>(scoopEnd * kSampleRate);
    double phaseAtScoopEnd = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        if (n < scoopFrames) {
            const double cents = -scoop * (0.5 + 0.5 * std::cos(std::numbers::pi * t / scoopEnd));
            fundamental += kTwoPi * f * std::pow(2.0, cents / 1200.0) / kSampleRate;
            phaseAtScoopEnd = fundamental;
        } else {
            fundamental = phaseAtScoopEnd + kTwoPi * f * static_cast<double>(n - scoopFrames) / kSampleRate;
        }
        const double overshoot
            = t < voice.settle ? 1.0 + swell * std::pow(std::sin(std::numbers::pi * t / voice.settle), 2) : 1.0;
        double sum = 0.0;
        for (std::size_t k = 0; k < amplitude.size(); ++k) {
            // Each harmonic speaks a little later than the one below it, the more so softly.
            const double rise
                = std::min(voice.rise * (1.0 + 0.3 * static_cast<double>(k) * (1.2 - loudness)), voice.settle * 0.9);
            const double onset = t < rise ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / rise) : 1.0;
            sum += amplitude[k] * onset * std::sin(static_cast<double>(k + 1) * fundamental + phase[k]);
        }
        out[n] = sum * overshoot;
        if (t < voice.settle) {
            const double fade = 0.5 + 0.5 * std::cos(std::numbers::pi * t / voice.settle);
            out[n] += voice.breath * (0.5 + 0.5 * loudness) * percussive(t, 0.002, 0.02) * fade
                * breathBand.process(random.bipolar());
        }
    }

    double power = 0.0;
    for (std::size_t n = loopBegin; n < loopBegin + loopLength; ++n)
        power += out[n] * out[n];
    // The attack's swell of the brightest notes may need a little less than the level.
    const double gain = std::min(kBrassRms / std::sqrt(power / loopLength), 0.97 / peakOf(out));
    sf2::Sample sample;
    sample.name = std::string(voice.name).substr(0, 8) + std::to_string(key) + "v" + std::to_string(layer.highVelocity);
    sample.points = toPoints(out, gain);
    sample.rootKey = key;
    sample.loopBegin = loopBegin;
    sample.loopEnd = loopBegin + loopLength;
    return sample;
}

// Adds the samples of a voice and an instrument that plays them: each sampled key covers
// the keys nearer to it than to the next, in each velocity layer.
void addBrass(sf2::Bank& bank, const BrassVoice& voice, std::uint64_t seed)
{
    sf2::Instrument instrument{voice.name, {}};
    for (std::size_t r = 0; r < voice.roots.size(); ++r) {
        const int low = r == 0 ? 0 : (voice.roots[r - 1] + voice.roots[r]) / 2 + 1;
        const int high = r + 1 == voice.roots.size() ? 127 : (voice.roots[r] + voice.roots[r + 1]) / 2;
        for (const Layer& layer : kBrassLayers) {
            sf2::Zone zone{low, high, layer.lowVelocity, layer.highVelocity, {}, static_cast<int>(bank.samples.size())};
            zone.generators = {
                {Generator::AttackVolEnv, sf2::timecents(0.002)},
                {Generator::ReleaseVolEnv, sf2::timecents(voice.release)},
                {Generator::DelayVibLfo, sf2::timecents(0.33)},
                {Generator::FreqVibLfo, sf2::absoluteCents(5.3)},
                {Generator::VibLfoToPitch, static_cast<std::int16_t>(voice.vibratoCents)},
                {Generator::InitialAttenuation, static_cast<std::int16_t>(voice.attenuation)},
                {Generator::SampleModes, sf2::kLoop},
            };
            instrument.zones.push_back(zone);
            bank.samples.push_back(brassSample(voice, voice.roots[r], layer, seed++));
        }
    }
    bank.instruments.push_back(instrument);
}

struct StruckMode {
    double ratio;
    double amplitude;
    double decay; // seconds, time constant
};

// Modes struck at once, whose pitch starts sharp by `glide` and falls to the note over
// `glideTime`, as a drumhead's does when the blow stretches it; and the blow itself, a few
// milliseconds of noise through `blowBand`.
std::vector<double> struck(double frequency, const std::vector<StruckMode>& modes, double glide, double glideTime,
                           double blow, Biquad blowBand, double seconds, int rate, std::uint64_t seed)
{
    SeededRandom random(seed);
    const auto length = static_cast<std::size_t>(seconds * rate);
    std::vector<double> out(length, 0.0);
    std::vector<double> phase(modes.size(), 0.0);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / rate;
        const double bend = 1.0 + glide * std::exp(-t / glideTime);
        double sum = 0.0;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            const double hz = frequency * modes[m].ratio * bend;
            if (hz >= rate / 2.2)
                continue;
            phase[m] += kTwoPi * hz / rate;
            sum += modes[m].amplitude * percussive(t, 0.0015, modes[m].decay) * std::sin(phase[m]);
        }
        sum += blow * percussive(t, 0.0005, 0.004) * blowBand.process(random.bipolar());
        // The last fifth fades, so a sample never ends in a step.
        const double fadeFrom = 0.8 * seconds;
        if (t > fadeFrom)
            sum *= 0.5 + 0.5 * std::cos(std::numbers::pi * (t - fadeFrom) / (seconds - fadeFrom));
        out[n] = sum;
    }
    return out;
}

sf2::Sample oneShot(const std::string& name, const std::vector<double>& signal, int rate, int key, double peak)
{
    sf2::Sample sample;
    sample.name = name;
    sample.points = toPoints(signal, peak / peakOf(signal));
    sample.sampleRate = rate;
    sample.rootKey = key;
    return sample;
}

constexpr int kDrumRate = kSampleRate / 2;

// Calfskin kettles: the principal tone, its fifth and octave above from the kettle's air,
// and the dull thud of the lowest mode, which dies at once. A harder blow brings out the
// upper modes and bends the pitch further.
std::vector<double> timpaniStroke(int key, double loudness, std::uint64_t seed)
{
    const double upper = 0.45 + 0.55 * loudness;
    const std::vector<StruckMode> modes = {
        {0.84, 0.7, 0.07},
        {1.0, 1.0, 0.8},
        {1.50, 0.45 * upper, 0.5},
        {1.98, 0.3 * upper * upper, 0.38},
        {2.44, 0.16 * upper * upper, 0.26},
        {2.90, 0.09 * upper * upper * upper, 0.18},
        {3.36, 0.05 * upper * upper * upper, 0.12},
    };
    return struck(keyFrequency(key), modes, 0.004 + 0.012 * loudness, 0.07, 0.4 * loudness,
                  Biquad::lowPass(900.0 + 1500.0 * loudness, 0.7, kDrumRate), 1.6, kDrumRate, seed);
}

void addTimpani(sf2::Bank& bank, std::uint64_t seed)
{
    sf2::Instrument instrument{"Timpani", {}};
    constexpr int kKettles[] = {43, 48};
    constexpr Layer kLayers[] = {{0, 90, 0.35}, {91, 127, 1.0}};
    for (int key : kKettles) {
        const int low = key == kKettles[0] ? 0 : (kKettles[0] + kKettles[1]) / 2 + 1;
        const int high = key == kKettles[0] ? (kKettles[0] + kKettles[1]) / 2 : 127;
        for (const Layer& layer : kLayers) {
            sf2::Zone zone{low, high, layer.lowVelocity, layer.highVelocity, {}, static_cast<int>(bank.samples.size())};
            zone.generators = {
                {Generator::ReleaseVolEnv, sf2::timecents(1.2)},
                {Generator::InitialAttenuation, 20},
            };
            instrument.zones.push_back(zone);
            bank.samples.push_back(oneShot("Timpani" + std::to_string(key) + "v" + std::to_string(layer.highVelocity),
                                           timpaniStroke(key, layer.loudness, seed++), kDrumRate, key, 0.9));
        }
    }
    bank.instruments.push_back(instrument);
}

constexpr int kBassDrumKey = 36;
constexpr int kSnareKey = 38;
constexpr int kCrashKey = 49;

std::vector<double> bassDrum(std::uint64_t seed)
{
    return struck(55.0, {{1.0, 1.0, 0.2}, {1.78, 0.35, 0.09}, {2.7, 0.18, 0.05}}, 0.35, 0.03, 0.5,
                  Biquad::lowPass(2500.0, 0.7, kDrumRate), 0.8, kDrumRate, seed);
}

// The head's modes and, louder, the rattle of the wires under it.
std::vector<double> snareDrum(std::uint64_t seed)
{
    std::vector<double> out = struck(190.0, {{1.0, 1.0, 0.06}, {1.68, 0.5, 0.045}, {2.36, 0.3, 0.035}}, 0.03, 0.02, 0.2,
                                     Biquad::highPass(1000.0, 0.7, kSampleRate), 0.45, kSampleRate, seed);
    SeededRandom random(seed + 1);
    Biquad wires = Biquad::bandPass(4200.0, 0.6, kSampleRate);
    Biquad body = Biquad::highPass(1500.0, 0.7, kSampleRate);
    Biquad top = Biquad::lowPass(9000.0, 0.7, kSampleRate);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double fade = t > 0.36 ? 0.5 + 0.5 * std::cos(std::numbers::pi * (t - 0.36) / 0.09) : 1.0;
        out[n]
            += 2.2 * percussive(t, 0.0008, 0.075) * fade * top.process(body.process(wires.process(random.bipolar())));
    }
    return out;
}

// A thin bronze plate: a dense spread of inharmonic modes over a wash of bright noise that
// rings for a second and more.
std::vector<double> crashCymbal(std::uint64_t seed)
{
    SeededRandom random(seed);
    std::vector<StruckMode> modes;
    for (int i = 0; i < 48; ++i) {
        const double ratio = std::exp(random.range(std::log(1.0), std::log(24.0)));
        modes.push_back({ratio, random.range(0.2, 1.0) / std::sqrt(ratio), random.range(0.25, 0.9)});
    }
    std::vector<double> out = struck(420.0, modes, 0.0, 0.01, 0.0, Biquad(), 2.2, kSampleRate, seed + 1);
    Biquad air = Biquad::highPass(3000.0, 0.7, kSampleRate);
    Biquad top = Biquad::lowPass(11000.0, 0.7, kSampleRate);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double fade = t > 1.7 ? 0.5 + 0.5 * std::cos(std::numbers::pi * (t - 1.7) / 0.5) : 1.0;
        out[n] += 1.6 * (percussive(t, 0.001, 0.45) + 0.8 * percussive(t, 0.0005, 0.03)) * fade
            * top.process(air.process(random.bipolar()));
    }
    return out;
}

void addDrumKit(sf2::Bank& bank, std::uint64_t seed)
{
    sf2::Instrument instrument{"Fanfare kit", {}};
    struct Piece {
        int key;
        const char* name;
        std::vector<double> signal;
        int rate;
        double release;
        double peak;
    };
    const Piece pieces[] = {
        {kBassDrumKey, "Bass drum", bassDrum(seed), kDrumRate, 0.8, 0.95},
        {kSnareKey, "Snare", snareDrum(seed + 10), kSampleRate, 0.45, 0.7},
        {kCrashKey, "Crash", crashCymbal(seed + 20), kSampleRate, 2.2, 0.7},
    };
    for (const Piece& piece : pieces) {
        sf2::Zone zone{piece.key, piece.key, 0, 127, {}, static_cast<int>(bank.samples.size())};
        // The drums ring on through the note's end.
        zone.generators = {{Generator::ReleaseVolEnv, sf2::timecents(piece.release)}};
        instrument.zones.push_back(zone);
        bank.samples.push_back(oneShot(piece.name, piece.signal, piece.rate, piece.key, piece.peak));
    }
    bank.instruments.push_back(instrument);
}

// General MIDI's numbers for the fanfare's instruments.
constexpr int kTrumpetProgram = 56;
constexpr int kTromboneProgram = 57;
constexpr int kHornProgram = 60;
constexpr int kTimpaniProgram = 47;
constexpr int kDrumBank = 128;

sf2::Bank fanfareBank()
{
    sf2::Bank bank;
    bank.name = "Fanfare brass";
    const BrassVoice trumpet{"Trumpet", {69, 76, 83}, 800.0, 3300.0, 3.0, 1300.0, 0.012,
                             0.12,      40.0,         0.10,  10.0,   0.8, 0};
    const BrassVoice trombone{"Trombone", {42, 48, 54}, 500.0, 2600.0, 3.0, 560.0, 0.02, 0.15, 30.0, 0.08, 8.0, 0.9, 0};
    const BrassVoice horn{"Horn", {56, 62, 68}, 380.0, 1500.0, 3.5, 420.0, 0.028, 0.18, 25.0, 0.05, 6.0, 1.0, 0};
    addBrass(bank, trumpet, 100);
    addBrass(bank, trombone, 200);
    addBrass(bank, horn, 300);
    addTimpani(bank, 400);
    addDrumKit(bank, 500);
    // Instrument numbers follow the order above.
    const auto preset = [](const char* name, int program, int bank, int instrument) {
        return sf2::Preset{name, program, bank, {sf2::Zone{0, 127, 0, 127, {}, instrument}}};
    };
    // Program 0 is what every channel starts on; the fanfare never plays it, but a bank
    // without it has the synthesiser complain about each channel.
    bank.presets = {
        preset("Brass", 0, 0, 0),
        preset("Timpani", kTimpaniProgram, 0, 3),
        preset("Trumpet", kTrumpetProgram, 0, 0),
        preset("Trombone", kTromboneProgram, 0, 1),
        preset("French horn", kHornProgram, 0, 2),
        preset("Fanfare kit", 0, kDrumBank, 4),
    };
    return bank;
}

} // namespace

bool writeFanfareSoundFont(const std::string& path)
{
    ByteWriter out;
    out.bytes(sf2::serialise(fanfareBank()));
    return out.saveTo(path);
}

} // namespace soundgen
