// The soundfont the fanfare is played with: the instruments fan2.mid calls for, sampled
// from our own synthesis. The brass are additive: harmonics under a roll-off, a formant of
// the bell, and a lip attack in which the tongue bursts, the pitch scoops up into the note,
// the upper harmonics speak after the lower ones and the tone swells past its level at
// once. Velocity chooses the attack (a softer one scoops deeper) and, through the
// synthesiser's filter, the brightness, by degrees. Past the attack each player's pitch and
// partials wander a little, in a loop that repeats exactly for as long as the note is held;
// the synthesiser's vibrato comes only to held notes, each player's at its own rate. The
// second trumpet is a second player, in a bank of its own. The timpani and drums are struck
// modes and noise, played to their own end.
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
constexpr double kBrassRms = 0.27;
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
    double darkCutoff; // Hz: where the harmonics roll off in the softest attack
    double brightCutoff; // and in the sustained tone
    double slope; // the roll-off's order
    double formant; // Hz: the bell's resonance
    double rise; // seconds for the fundamental to speak
    double scoopCents; // how far below the note the lips start in a loud attack
    double breath; // the tongue's burst of noise, against the tone
    double detuneCents; // where this player sits against the others
    double vibratoHz;
    double vibratoDelay; // seconds
    double vibratoCents;
    double release; // seconds
    int attenuation; // centibels
};

// The attacks, from soft to full: a softer note's lips start lower and its upper harmonics
// speak later. Its brightness comes from the velocity filter, not from the layer, so the
// layers share one sustained spectrum and meet without a step.
struct Layer {
    int lowVelocity;
    int highVelocity;
    double loudness;
};
constexpr Layer kBrassLayers[] = {{0, 99, 0.35}, {100, 127, 1.0}};

// The tone is steady from here on, and its loop begins.
constexpr double kSettled = 0.12;
// The pitch reaches the note over this long.
constexpr double kScoopSeconds = 0.065;
// The level's swell after the tongue peaks here and is spent by kSwellEnd.
constexpr double kSwellPeak = 0.024;
constexpr double kSwellEnd = 0.095;

// The velocity filter: open at full velocity, an octave darker for each of these steps down.
constexpr double kVelocitiesPerOctave = 16.0;

// The loop: a whole number of periods in a whole number of points, the one among lengths
// about this long whose pitch comes nearest the note's. A player's drift and the slow
// movement of the partials repeat once a loop, so it is long enough not to be heard as a
// pattern. Returns the length and the frequency it makes exact.
constexpr double kLoopSeconds = 0.45;
std::pair<std::uint32_t, double> loopFor(double frequency)
{
    std::uint32_t best = 0;
    double bestError = 1.0;
    double bestFrequency = frequency;
    const auto shortest = static_cast<std::uint32_t>(kLoopSeconds * 0.95 * kSampleRate);
    const auto longest = static_cast<std::uint32_t>(kLoopSeconds * 1.05 * kSampleRate);
    for (std::uint32_t length = shortest; length <= longest; ++length) {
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

double smoothStep(double from, double to, double t)
{
    const double x = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// One take of a player on one note. `seed` is the take: its harmonics' phases, its drift and
// the movement of its partials; the layers of a key share it, so they differ in the attack
// alone. `layerSeed` is the breath of that attack.
sf2::Sample brassSample(const BrassVoice& voice, int key, const Layer& layer, std::uint64_t seed,
                        std::uint64_t layerSeed)
{
    const double loudness = layer.loudness;
    const auto [loopLength, f] = loopFor(keyFrequency(key) * std::pow(2.0, voice.detuneCents / 1200.0));
    const auto loopBegin = static_cast<std::uint32_t>(std::ceil(kSettled * kSampleRate));
    const std::size_t length = loopBegin + loopLength + 8;

    SeededRandom random(seed);
    std::vector<double> amplitude;
    for (int k = 1; k * f < kHighestHarmonic; ++k) {
        const double hz = k * f;
        const double rollOff
            = 1.0 / std::pow(1.0 + (hz / voice.brightCutoff) * (hz / voice.brightCutoff), voice.slope / 2.0);
        const double octavesFromFormant = std::log2(hz / voice.formant) / 0.7;
        const double formant = 1.0 + std::exp(-octavesFromFormant * octavesFromFormant);
        amplitude.push_back(rollOff * formant * (k == 1 ? 0.8 : 1.0));
    }
    // The soft attack's upper harmonics open from the darker roll-off into the sustained one.
    const double attackCutoff = voice.darkCutoff * std::pow(voice.brightCutoff / voice.darkCutoff, loudness);
    // Of a few draws of the harmonics' phases, the one whose waveform peaks least over its
    // level, so that a section's attacks falling together do not pile up.
    std::vector<double> phase(amplitude.size());
    double lowestCrest = 1e9;
    for (int draw = 0; draw < 12; ++draw) {
        std::vector<double> candidate(amplitude.size());
        for (double& p : candidate)
            p = random.range(0.0, kTwoPi);
        double peak = 0.0;
        double power = 0.0;
        constexpr int kPoints = 256;
        for (int n = 0; n < kPoints; ++n) {
            double x = 0.0;
            for (std::size_t k = 0; k < amplitude.size(); ++k)
                x += amplitude[k] * std::sin(static_cast<double>(k + 1) * kTwoPi * n / kPoints + candidate[k]);
            peak = std::max(peak, std::abs(x));
            power += x * x;
        }
        const double crest = peak / std::sqrt(power / kPoints);
        if (crest < lowestCrest) {
            lowestCrest = crest;
            phase = candidate;
        }
    }
    std::vector<double> attackShare(amplitude.size());
    for (std::size_t k = 0; k < amplitude.size(); ++k) {
        const double hz = static_cast<double>(k + 1) * f;
        const double dark = std::pow((1.0 + (hz / voice.brightCutoff) * (hz / voice.brightCutoff))
                                         / (1.0 + (hz / attackCutoff) * (hz / attackCutoff)),
                                     voice.slope / 2.0);
        attackShare[k] = dark;
    }
    // A player's pitch is never quite still, nor are the partials' levels: slow movements
    // that repeat once a loop, so the loop stays exact. They come in as the tone settles.
    struct Wander {
        double cycles; // per loop
        double depth;
        double phase;
    };
    std::vector<Wander> drift;
    for (int j = 1; j <= 3; ++j)
        drift.push_back({static_cast<double>(j), random.range(0.5, 1.0) / j, random.range(0.0, kTwoPi)});
    std::vector<Wander> partialMovement;
    for (std::size_t k = 0; k < amplitude.size(); ++k)
        partialMovement.push_back(
            {static_cast<double>(1 + random.below(2)), random.range(0.01, 0.035), random.range(0.0, kTwoPi)});

    const double scoop = voice.scoopCents * (1.0 + 0.6 * (1.0 - loudness));
    const double swell = 0.5 - 0.15 * loudness;
    SeededRandom breathNoise(layerSeed);
    Biquad breathBand = Biquad::bandPass(voice.formant * 2.0, 0.7, kSampleRate);
    Biquad tongueBand = Biquad::bandPass(voice.formant * 3.0, 1.2, kSampleRate);
    std::vector<double> out(length, 0.0);
    double fundamental = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double cycle = kTwoPi * static_cast<double>(n) / loopLength;
        const double settling = smoothStep(0.05, kSettled, t);
        double cents = t < kScoopSeconds ? -scoop * (0.5 + 0.5 * std::cos(std::numbers::pi * t / kScoopSeconds)) : 0.0;
        for (const Wander& w : drift)
            cents += settling * w.depth * std::sin(w.cycles * cycle + w.phase);
        // The phase always moves on by the pitch of the moment, so no harmonic ever stalls.
        // The drift's excursions cancel over a loop, which thus holds whole periods.
        fundamental += kTwoPi * f * (1.0 + cents * std::numbers::ln2 / 1200.0) / kSampleRate;
        double bump = 0.0;
        if (t < kSwellPeak)
            bump = std::pow(std::sin(0.5 * std::numbers::pi * t / kSwellPeak), 2);
        else if (t < kSwellEnd)
            bump = std::pow(std::cos(0.5 * std::numbers::pi * (t - kSwellPeak) / (kSwellEnd - kSwellPeak)), 2);
        const double opening = smoothStep(0.0, kSwellPeak * 1.2, t);
        double sum = 0.0;
        for (std::size_t k = 0; k < amplitude.size(); ++k) {
            // Each harmonic speaks a little later than the one below it, the more so softly.
            const double rise = std::min(voice.rise * (1.0 + 0.08 * static_cast<double>(k) * (1.2 - loudness)), 0.05);
            const double onset = t < rise ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / rise) : 1.0;
            const double colour = attackShare[k] + (1.0 - attackShare[k]) * opening;
            const Wander& m = partialMovement[k];
            const double moving = 1.0 + settling * m.depth * std::sin(m.cycles * cycle + m.phase);
            sum += amplitude[k] * onset * colour * moving
                * std::sin(static_cast<double>(k + 1) * fundamental + phase[k]);
        }
        out[n] = sum * (1.0 + swell * bump);
        if (t < kSettled) {
            const double fade = 0.5 + 0.5 * std::cos(std::numbers::pi * t / kSettled);
            const double air = voice.breath * (0.5 + 0.5 * loudness) * percussive(t, 0.002, 0.03) * fade
                * breathBand.process(breathNoise.bipolar());
            const double tongue = 2.5 * voice.breath * (0.6 + 0.4 * loudness) * percussive(t, 0.0008, 0.006)
                * tongueBand.process(breathNoise.bipolar());
            out[n] += air + tongue;
        }
    }

    double power = 0.0;
    for (std::size_t n = loopBegin; n < loopBegin + loopLength; ++n)
        power += out[n] * out[n];
    // The attack's swell may need a little less than the level.
    const double gain = std::min(kBrassRms / std::sqrt(power / loopLength), 0.97 / peakOf(out));
    sf2::Sample sample;
    std::string stem(voice.name);
    std::erase(stem, ' ');
    sample.name = stem.substr(0, 9) + " " + std::to_string(key) + "v" + std::to_string(layer.highVelocity);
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
    // Open at full velocity; the velocity modulator closes it by an octave for each
    // kVelocitiesPerOctave below.
    const double open = std::min(6.0 * voice.brightCutoff, 19000.0);
    const double closing = 128.0 * 1200.0 / kVelocitiesPerOctave;
    const auto openCents = static_cast<std::int16_t>(sf2::absoluteCents(open) + std::lround(closing / 128.0));
    const std::vector<sf2::Modulator> velocityFilter = {
        // In place of the format's default, which closes the filter only above velocity 64
        // and so steps there.
        {sf2::kVelocity | sf2::kFalling, Generator::InitialFilterFc, 0, sf2::kVelocity | sf2::kSwitch},
        {sf2::kVelocity | sf2::kFalling, Generator::InitialFilterFc, static_cast<std::int16_t>(-closing)},
    };
    for (std::size_t r = 0; r < voice.roots.size(); ++r) {
        const int low = r == 0 ? 0 : (voice.roots[r - 1] + voice.roots[r]) / 2 + 1;
        const int high = r + 1 == voice.roots.size() ? 127 : (voice.roots[r] + voice.roots[r + 1]) / 2;
        const std::uint64_t take = seed + 10 * r;
        for (const Layer& layer : kBrassLayers) {
            sf2::Zone zone{
                low, high, layer.lowVelocity, layer.highVelocity, {}, {}, static_cast<int>(bank.samples.size())};
            zone.generators = {
                {Generator::InitialFilterFc, openCents},
                {Generator::AttackVolEnv, sf2::timecents(0.002)},
                {Generator::ReleaseVolEnv, sf2::timecents(voice.release)},
                {Generator::DelayVibLfo, sf2::timecents(voice.vibratoDelay)},
                {Generator::FreqVibLfo, sf2::absoluteCents(voice.vibratoHz)},
                {Generator::VibLfoToPitch, static_cast<std::int16_t>(voice.vibratoCents)},
                {Generator::InitialAttenuation, static_cast<std::int16_t>(voice.attenuation)},
                {Generator::SampleModes, sf2::kLoop},
            };
            zone.modulators = velocityFilter;
            instrument.zones.push_back(zone);
            bank.samples.push_back(brassSample(voice, voice.roots[r], layer, take, take + 1 + layer.highVelocity));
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
            sf2::Zone zone{
                low, high, layer.lowVelocity, layer.highVelocity, {}, {}, static_cast<int>(bank.samples.size())};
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
        sf2::Zone zone{piece.key, piece.key, 0, 127, {}, {}, static_cast<int>(bank.samples.size())};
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
// The second trumpet's own bank: a second player on the same instrument.
constexpr int kSecondPlayerBank = 1;

sf2::Bank fanfareBank()
{
    sf2::Bank bank;
    bank.name = "Fanfare brass";
    // The two trumpets are two players: each a little off the other's pitch, with a vibrato
    // of its own rate and onset.
    const BrassVoice trumpet{"Trumpet", {69, 76, 83}, 800.0, 3300.0, 3.0, 1300.0, 0.006, 42.0,
                             0.10,      3.0,          5.3,   0.32,   8.0, 0.22,   0};
    BrassVoice secondTrumpet = trumpet;
    secondTrumpet.name = "Trumpet 2";
    secondTrumpet.detuneCents = -4.0;
    secondTrumpet.vibratoHz = 4.8;
    secondTrumpet.vibratoDelay = 0.35;
    const BrassVoice trombone{"Trombone", {42, 48, 54}, 500.0, 2600.0, 3.0, 560.0, 0.008, 56.0,
                              0.08,       -3.0,         4.9,   0.35,   8.0, 0.25,  0};
    const BrassVoice horn{"Horn", {56, 62, 68}, 380.0, 1500.0, 3.5, 420.0, 0.011, 45.0,
                          0.05,   5.0,          5.1,   0.34,   8.0, 0.22,  0};
    addBrass(bank, trumpet, 100);
    addBrass(bank, trombone, 200);
    addBrass(bank, horn, 300);
    addTimpani(bank, 400);
    addDrumKit(bank, 500);
    addBrass(bank, secondTrumpet, 600);
    // Instrument numbers follow the order above.
    const auto preset = [](const char* name, int program, int bank, int instrument) {
        return sf2::Preset{name, program, bank, {sf2::Zone{0, 127, 0, 127, {}, {}, instrument}}};
    };
    // Program 0 is what every channel starts on; the fanfare never plays it, but a bank
    // without it has the synthesiser complain about each channel.
    bank.presets = {
        preset("Brass", 0, 0, 0),
        preset("Timpani", kTimpaniProgram, 0, 3),
        preset("Trumpet", kTrumpetProgram, 0, 0),
        preset("Trumpet 2", kTrumpetProgram, kSecondPlayerBank, 5),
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
