// The fanfare's soundfont as the synthesiser reads it: FluidSynth loads it without a word
// of complaint, every note the fanfare plays finds an instrument and sounds, each program
// plays the instrument the score means by it, and its brass play as players do: tongued
// notes that bite and part, a vibrato only on held notes, no two players in lockstep,
// brightness that grows with the breath, and no click, in the attack or where a held note's
// loop comes round.
#include "SoundFileReaders.h"
#include "sound/Cues.h"

#include <SDL.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The fanfare as the build wrote it, and the soundfont beside it.
const std::string FanfarePath = std::string(HORSERACE_SE_DIR) + "/"
    + std::filesystem::path(sound::cueFile("", sound::Cue::Fanfare)).filename().string();
constexpr int kDrumChannel = 9;
constexpr double kRate = 44100.0;
constexpr int kTrumpet = 56;
constexpr int kTrombone = 57;
constexpr int kHorn = 60;

double keyHertz(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

std::size_t at(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// The level in dB of full scale, in windows of 5 ms every millisecond; entry i is centred
// on i ms.
std::vector<double> levelDb(const std::vector<double>& x)
{
    std::vector<double> level;
    const std::size_t half = at(0.0025);
    for (std::size_t c = 0; c < x.size(); c += at(0.001)) {
        double sum = 0.0;
        const std::size_t from = c > half ? c - half : 0;
        const std::size_t to = std::min(x.size(), c + half);
        for (std::size_t n = from; n < to; ++n)
            sum += x[n] * x[n];
        level.push_back(10.0 * std::log10(sum / static_cast<double>(2 * half) + 1e-20));
    }
    return level;
}

// The pitch every millisecond from `from` to `to` seconds, in cents from `hertz`: how fast
// the phase of the fundamental turns, heard through a window of four of its periods, and
// averaged over one period, where the harmonics' leakage into the window beats.
std::vector<double> pitchCents(const std::vector<double>& x, double hertz, double from, double to)
{
    const double w = 2.0 * std::numbers::pi * hertz / kRate;
    const auto half = static_cast<long>(std::lround(2.0 * kRate / hertz));
    const long hop = 22;
    const auto phasor = [&](long c) {
        std::complex<double> sum;
        for (long m = -half; m <= half; ++m) {
            const long n = c + m;
            if (n < 0 || n >= static_cast<long>(x.size()))
                continue;
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(m) / half);
            sum += x[static_cast<std::size_t>(n)] * window * std::polar(1.0, -w * static_cast<double>(n));
        }
        return sum;
    };
    std::vector<double> cents;
    for (double t = from; t <= to + 1e-9; t += 0.001) {
        const auto c = static_cast<long>(at(t));
        const double turn = std::arg(phasor(c + hop) * std::conj(phasor(c - hop)));
        cents.push_back(1200.0 * std::log2(1.0 + turn / (w * 2.0 * hop)));
    }
    const auto period = static_cast<long>(std::lround(1000.0 / hertz));
    std::vector<double> smooth(cents.size());
    for (long i = 0; i < static_cast<long>(cents.size()); ++i) {
        const long from = std::max(0L, i - period / 2);
        const long to = std::min(static_cast<long>(cents.size()) - 1, i + period / 2);
        smooth[static_cast<std::size_t>(i)]
            = std::accumulate(cents.begin() + from, cents.begin() + to + 1, 0.0) / static_cast<double>(to - from + 1);
    }
    return smooth;
}

double mean(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double percentile(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double ma = mean(a);
    const double mb = mean(b);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// The rate in Hz of the periodic movement of a track sampled every millisecond, between 3
// and 10 Hz: the shortest lag at which the track comes near its best match with itself.
double modulationRate(std::vector<double> track)
{
    const double m = mean(track);
    for (double& v : track)
        v -= m;
    std::vector<double> match;
    for (std::size_t lag = 99; lag <= 334; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < track.size(); ++i)
            sum += track[i] * track[i + lag];
        match.push_back(sum / static_cast<double>(track.size() - lag));
    }
    const double best = *std::max_element(match.begin(), match.end());
    for (std::size_t i = 1; i + 1 < match.size(); ++i)
        if (match[i] >= 0.7 * best && match[i] >= match[i - 1] && match[i] >= match[i + 1])
            return 1000.0 / static_cast<double>(i + 99);
    return 0.0;
}

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> turn = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, turn *= step) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * turn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The magnitude spectrum of `size` points from `from` seconds, under a Hann window; bin k
// lies at k * kRate / size Hz.
std::vector<double> magnitudes(const std::vector<double>& x, double from, std::size_t size)
{
    std::vector<std::complex<double>> a(size);
    for (std::size_t n = 0; n < size; ++n)
        a[n] = x[at(from) + n]
            * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(size)));
    fft(a);
    std::vector<double> out(size / 2);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = std::abs(a[k]);
    return out;
}

// The spectral centroid in Hz of 8192 points from `from` seconds, magnitude weighted.
double centroid(const std::vector<double>& x, double from)
{
    constexpr std::size_t kSize = 8192;
    const std::vector<double> spectrum = magnitudes(x, from, kSize);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        weighted += static_cast<double>(k) * kRate / kSize * spectrum[k];
        total += spectrum[k];
    }
    return weighted / total;
}

// The share of a stroke's energy, from its first few milliseconds on, within a semitone of
// `hertz`.
double shareNear(const std::vector<double>& x, double hertz)
{
    constexpr std::size_t kSize = 16384;
    const std::vector<double> spectrum = magnitudes(x, 0.005, kSize);
    double near = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        const double energy = spectrum[k] * spectrum[k];
        total += energy;
        if (std::abs(std::log2(static_cast<double>(k) * kRate / kSize / hertz)) < 1.0 / 12.0)
            near += energy;
    }
    return near / total;
}

// What a short-term linear prediction fails to foresee in the stretch [from, to) of `x`,
// point by point from `from`. The prediction is fitted afresh to each few milliseconds of the
// stretch itself, so that it follows a tone whose pitch moves: a tone of steady partials is
// foreseen almost wholly, where a step or a tick is not foreseen at all and stands out of
// what is left.
std::vector<double> unforeseen(const std::vector<double>& x, std::size_t from, std::size_t to)
{
    constexpr std::size_t kOrder = 32;
    constexpr std::size_t kBlock = 1024;
    std::vector<double> residual(to - from, 0.0);
    for (std::size_t block = from; block < to; block += kBlock) {
        // Fitted over the block and half a block either side, under a Hann window.
        const std::size_t begin = block - std::min(block - from, kBlock / 2);
        const std::size_t end = std::min(to, block + kBlock + kBlock / 2);
        std::vector<double> w(end - begin);
        for (std::size_t n = 0; n < w.size(); ++n)
            w[n] = x[begin + n]
                * (0.5
                   - 0.5
                       * std::cos(2.0 * std::numbers::pi * (static_cast<double>(n) + 0.5)
                                  / static_cast<double>(w.size())));
        std::vector<double> r(kOrder + 1, 0.0);
        for (std::size_t lag = 0; lag <= kOrder; ++lag)
            for (std::size_t n = lag; n < w.size(); ++n)
                r[lag] += w[n] * w[n - lag];
        // A floor far below the tone, so that a tone of few partials leaves the prediction
        // well posed.
        r[0] *= 1.0 + 1e-9;
        // Levinson's recursion: a[0] = 1, and the residual is the sum of a[j] x[n - j].
        std::vector<double> a(kOrder + 1, 0.0);
        a[0] = 1.0;
        double error = r[0];
        for (std::size_t i = 1; i <= kOrder && error > 0.0; ++i) {
            double acc = r[i];
            for (std::size_t j = 1; j < i; ++j)
                acc += a[j] * r[i - j];
            const double k = -acc / error;
            const std::vector<double> previous = a;
            for (std::size_t j = 1; j < i; ++j)
                a[j] = previous[j] + k * previous[i - j];
            a[i] = k;
            error *= 1.0 - k * k;
        }
        for (std::size_t n = std::max(block, kOrder); n < std::min(to, block + kBlock); ++n) {
            double sum = 0.0;
            for (std::size_t j = 0; j <= kOrder; ++j)
                sum += a[j] * x[n - j];
            residual[n - from] = std::abs(sum);
        }
    }
    return residual;
}

double highest(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double most = 0.0;
    for (std::size_t n = from; n < std::min(to, v.size()); ++n)
        most = std::max(most, v[n]);
    return most;
}

// A player of the section: the preset and a note in the fanfare's range.
struct Voice {
    const char* name;
    int bank;
    int program;
    int key;
};
const Voice kVoices[] = {
    {"first trumpet", 0, kTrumpet, 79},
    {"second trumpet", 1, kTrumpet, 76},
    {"horn", 0, kHorn, 64},
    {"trombone", 0, kTrombone, 48},
};

struct Played {
    double at; // seconds
    double length;
    int key;
    int velocity;
};

// FluidSynth's warnings and errors, which it would otherwise print on stderr.
void keepMessage(int level, const char* message, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(std::to_string(level) + ": " + message);
}

class SoundFontTest : public testing::Test {
protected:
    void SetUp() override
    {
        // As in the game, where SDL_mixer makes the synthesiser's settings only once SDL's
        // audio is up: FluidSynth 2.5 and later, built on SDL3 (SDL2 then being sdl2-compat
        // over the same SDL3), warn from new_fluid_settings that their SDL3 driver is unusable
        // while it is down; 2.2 to 2.4 on SDL2 say nothing either way. The silent driver
        // needs no sound server.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, keepMessage, &m_messages);
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", kRate);
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        m_synth = new_fluid_synth(m_settings);
        m_font = fluid_synth_sfload(m_synth, sound::soundFontBeside(FanfarePath).c_str(), 1);
    }

    void TearDown() override
    {
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, fluid_default_log_function, nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The peak of a note played alone for a fifth of a second, as the fanfare's channel and
    // program would play it; -1 when the synthesiser refuses the note.
    double notePeak(const MidiNote& note)
    {
        fluid_synth_system_reset(m_synth);
        if (note.program >= 0
            && fluid_synth_program_select(m_synth, note.channel, m_font, note.bank, note.program) != FLUID_OK)
            return -1.0;
        if (fluid_synth_noteon(m_synth, note.channel, note.key, note.velocity) != FLUID_OK)
            return -1.0;
        std::vector<float> left(static_cast<std::size_t>(kRate / 5));
        std::vector<float> right(left.size());
        fluid_synth_write_float(m_synth, static_cast<int>(left.size()), left.data(), 0, 1, right.data(), 0, 1);
        fluid_synth_noteoff(m_synth, note.channel, note.key);
        double peak = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(static_cast<double>(left[i])), std::abs(static_cast<double>(right[i]))});
        return peak;
    }

    // The preset FluidSynth gives a channel set up as the score sets it up: its bank, if any,
    // then its program; the drum channel selects neither.
    fluid_preset_t* presetOf(int channel, int bank, int program)
    {
        fluid_synth_system_reset(m_synth);
        if (bank != 0)
            fluid_synth_cc(m_synth, channel, 0, bank);
        if (program >= 0)
            fluid_synth_program_change(m_synth, channel, program);
        return fluid_synth_get_channel_preset(m_synth, channel);
    }

    // Notes played on one channel with a preset, rendered dry for `seconds`; the two sides
    // summed. Empty when the font has no such preset.
    std::vector<double> render(int bank, int program, const std::vector<Played>& notes, double seconds)
    {
        // A synthesiser of its own: one reset keeps an earlier note's release sounding.
        delete_fluid_synth(m_synth);
        m_synth = new_fluid_synth(m_settings);
        m_font = fluid_synth_sfload(m_synth, sound::soundFontBeside(FanfarePath).c_str(), 1);
        if (fluid_synth_program_select(m_synth, 0, m_font, bank, program) != FLUID_OK)
            return {};
        struct Event {
            std::size_t frame;
            bool on;
            int key;
            int velocity;
        };
        std::vector<Event> events;
        for (const Played& p : notes) {
            events.push_back({at(p.at), true, p.key, p.velocity});
            events.push_back({at(p.at + p.length), false, p.key, 0});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.frame < b.frame; });
        std::vector<float> left(at(seconds));
        std::vector<float> right(left.size());
        std::size_t done = 0;
        const auto renderTo = [&](std::size_t frame) {
            frame = std::min(frame, left.size());
            if (frame > done)
                fluid_synth_write_float(m_synth, static_cast<int>(frame - done), left.data(), static_cast<int>(done), 1,
                                        right.data(), static_cast<int>(done), 1);
            done = std::max(done, frame);
        };
        for (const Event& e : events) {
            renderTo(e.frame);
            if (e.on)
                fluid_synth_noteon(m_synth, 0, e.key, e.velocity);
            else
                fluid_synth_noteoff(m_synth, 0, e.key);
        }
        renderTo(left.size());
        std::vector<double> out(left.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<double>(left[i]) + static_cast<double>(right[i]);
        return out;
    }

    std::vector<std::string> m_messages;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    int m_font = FLUID_FAILED;
};

TEST_F(SoundFontTest, LoadsWithoutAWarningAndGivesEveryChannelAPreset)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (int channel = 0; channel < fluid_synth_count_midi_channels(m_synth); ++channel)
        EXPECT_NE(fluid_synth_get_channel_preset(m_synth, channel), nullptr) << "channel " << channel;
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

TEST_F(SoundFontTest, EveryNoteOfTheFanfareSounds)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    ASSERT_FALSE(midi.notes.empty());
    // Each distinct note once: the fanfare repeats many.
    std::map<std::tuple<int, int, int, int>, MidiNote> distinct;
    for (const MidiNote& note : midi.notes)
        distinct.emplace(std::make_tuple(note.channel, note.program, note.key, note.velocity), note);
    for (const auto& [key, note] : distinct) {
        EXPECT_TRUE(note.program >= 0 || note.channel == kDrumChannel)
            << "channel " << note.channel << " plays without a program";
        // -50 dBFS: below the softest stroke of the fanfare's rolls, far above the silence
        // of a missing instrument or sample.
        EXPECT_GT(notePeak(note), 0.003) << "channel " << note.channel << " program " << note.program << " key "
                                         << note.key << " velocity " << note.velocity;
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// A held note sings steady for its first third of a second, then takes a vibrato of a
// player's rate and width; a short note never wobbles.
TEST_F(SoundFontTest, VibratoComesOnlyToHeldNotes)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (const Voice& voice : kVoices) {
        SCOPED_TRACE(voice.name);
        const double hz = keyHertz(voice.key);
        const std::vector<double> held = render(voice.bank, voice.program, {{0.0, 1.5, voice.key, 110}}, 1.6);
        ASSERT_FALSE(held.empty());
        const std::vector<double> early = pitchCents(held, hz, 0.12, 0.28);
        const auto [low, high] = std::minmax_element(early.begin(), early.end());
        EXPECT_LT(*high - *low, 4.0) << "cents of movement before the vibrato";
        const std::vector<double> late = pitchCents(held, hz, 0.45, 1.45);
        const double rate = modulationRate(late);
        EXPECT_GE(rate, 4.5);
        EXPECT_LE(rate, 6.0);
        const double width = (percentile(late, 0.95) - percentile(late, 0.05)) / 2.0;
        EXPECT_GE(width, 5.0) << "cents";
        EXPECT_LE(width, 12.0) << "cents";

        // The flourish's sixteenths: the pitch only rises into the note.
        const std::vector<double> shortNote = render(voice.bank, voice.program, {{0.0, 0.1, voice.key, 110}}, 0.2);
        // Up to where the window of the pitch reaches the release.
        const std::vector<double> rising = pitchCents(shortNote, hz, 0.02, 0.1 - 2.0 / hz - 0.001);
        double highest = rising.front();
        double fall = 0.0;
        for (double cents : rising) {
            highest = std::max(highest, cents);
            fall = std::max(fall, highest - cents);
        }
        EXPECT_LT(fall, 3.0) << "cents the pitch of a short note falls back";
        std::cout << "[ figures  ] " << voice.name << ": steady " << *high - *low << " cents, vibrato " << rate
                  << " Hz +-" << width << " cents, short note falls " << fall << " cents\n";
    }
}

// In the last chord the two trumpets hold their notes together, each player's pitch moving
// in its own way.
TEST_F(SoundFontTest, TheTwoTrumpetsDoNotMoveInLockstep)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    std::vector<MidiNote> last;
    for (int channel : {0, 1}) {
        const MidiNote* latest = nullptr;
        for (const MidiNote& note : midi.notes)
            if (note.channel == channel && (latest == nullptr || note.onTick > latest->onTick))
                latest = &note;
        ASSERT_NE(latest, nullptr);
        ASSERT_EQ(latest->program, kTrumpet);
        last.push_back(*latest);
    }
    ASSERT_EQ(last[0].onTick, last[1].onTick) << "the trumpets' last notes start together";
    std::vector<std::vector<double>> pitch;
    for (const MidiNote& note : last) {
        const double length = midi.secondsAt(note.offTick) - midi.secondsAt(note.onTick);
        ASSERT_GT(length, 0.8);
        const std::vector<double> x = render(note.bank, note.program, {{0.0, length, note.key, note.velocity}}, length);
        ASSERT_FALSE(x.empty());
        pitch.push_back(pitchCents(x, keyHertz(note.key), 0.1, length - 0.03));
    }
    const double r = correlation(pitch[0], pitch[1]);
    // Nor mirrored: a vibrato of one rate half a cycle apart moves as much in lockstep.
    EXPECT_LT(std::abs(r), 0.8) << "correlation of the two trumpets' pitch";
    std::cout << "[ figures  ] pitch correlation of the trumpets in the last chord " << r << "\n";
}

// No brass note steps in its waveform: the third difference, which every stall or jump of
// the phase throws up, stands no higher in the attack than in the steady tone.
TEST_F(SoundFontTest, BrassWaveformsHaveNoStep)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    double worst = 0.0;
    for (const Voice& voice : kVoices) {
        for (int key = voice.key - 12; key <= voice.key + 10; key += 2) {
            for (int velocity : {60, 100, 120}) {
                const std::vector<double> x = render(voice.bank, voice.program, {{0.0, 0.3, key, velocity}}, 0.3);
                ASSERT_FALSE(x.empty());
                std::vector<double> d3(x.size(), 0.0);
                for (std::size_t n = 3; n < x.size(); ++n)
                    d3[n] = std::abs(x[n] - 3.0 * x[n - 1] + 3.0 * x[n - 2] - x[n - 3]);
                const std::size_t half = at(0.002);
                const auto outlier = [&](double from, double to) {
                    double most = 0.0;
                    for (std::size_t n = at(from); n < at(to); ++n) {
                        double local = 0.0;
                        for (std::size_t m = n - half; m <= n + half; ++m)
                            local += d3[m];
                        local /= static_cast<double>(2 * half + 1);
                        if (local > 1e-7)
                            most = std::max(most, d3[n] / local);
                    }
                    return most;
                };
                const double attack = outlier(0.005, 0.15);
                const double steady = outlier(0.15, 0.29);
                worst = std::max(worst, attack / steady);
                EXPECT_LT(attack, 1.5 * steady)
                    << voice.name << " key " << key << " velocity " << velocity << ": the third difference stands "
                    << attack << " times its local mean in the attack, at most " << steady << " later";
            }
        }
    }
    std::cout << "[ figures  ] worst attack outlier against the steady tone's " << worst << "\n";
}

// Tongued notes part: the level between the call's first two notes falls well below both.
TEST_F(SoundFontTest, TonguedNotesPart)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    std::vector<MidiNote> call;
    for (const MidiNote& note : midi.notes)
        if (note.channel == 0 && call.size() < 2)
            call.push_back(note);
    ASSERT_EQ(call.size(), 2u);
    const double start = midi.secondsAt(call[0].onTick);
    const double second = midi.secondsAt(call[1].onTick) - start;
    for (const Voice& voice : kVoices) {
        std::vector<Played> notes;
        for (const MidiNote& note : call)
            notes.push_back({midi.secondsAt(note.onTick) - start,
                             midi.secondsAt(note.offTick) - midi.secondsAt(note.onTick), voice.key, note.velocity});
        const std::vector<double> level = levelDb(render(voice.bank, voice.program, notes, second + 0.15));
        ASSERT_FALSE(level.empty()) << voice.name;
        const auto split = static_cast<std::ptrdiff_t>(std::lround(second * 1000.0));
        const auto first = std::max_element(level.begin(), level.begin() + split);
        const auto next = std::max_element(level.begin() + split, level.end());
        const double trough = *std::min_element(first, next);
        const double dip = (*first + *next) / 2.0 - trough;
        EXPECT_GE(dip, 8.0) << voice.name << ": dB between the notes";
        std::cout << "[ figures  ] " << voice.name << ": dip between tongued notes " << dip << " dB\n";
    }
}

// A note's attack: its level peaks soon after the tongue, and its pitch rises into the note
// from well below, the further the softer, settling as the lips find the note.
TEST_F(SoundFontTest, BrassAttackBites)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (const Voice& voice : kVoices) {
        std::map<int, double> depths;
        for (int velocity : {80, 110, 127}) {
            SCOPED_TRACE(std::string(voice.name) + " velocity " + std::to_string(velocity));
            const double hz = keyHertz(voice.key);
            const std::vector<double> x = render(voice.bank, voice.program, {{0.0, 0.3, voice.key, velocity}}, 0.3);
            ASSERT_FALSE(x.empty());
            const std::vector<double> level = levelDb(x);
            const auto peak = std::max_element(level.begin(), level.end()) - level.begin();
            EXPECT_GE(peak, 20) << "ms to the peak";
            EXPECT_LE(peak, 35) << "ms to the peak";
            // The pitch from the first moment its window is full.
            const double first = std::ceil(2000.0 / hz + 0.5) / 1000.0;
            const std::vector<double> pitch = pitchCents(x, hz, first, 0.28);
            const double settled = mean(std::vector<double>(pitch.end() - 100, pitch.end()));
            // A few milliseconds in, past the tongue's burst.
            const double depth = settled - percentile(std::vector<double>(pitch.begin() + 2, pitch.begin() + 8), 0.5);
            double settle = first;
            for (std::size_t i = 0; first + static_cast<double>(i) / 1000.0 < 0.15; ++i)
                if (std::abs(pitch[i] - settled) > 5.0)
                    settle = first + static_cast<double>(i) / 1000.0;
            EXPECT_GE(depth, 30.0) << "cents of scoop";
            EXPECT_LE(depth, 80.0) << "cents of scoop";
            EXPECT_GE(settle, 0.04) << "seconds to settle";
            EXPECT_LE(settle, 0.08) << "seconds to settle";
            depths[velocity] = depth;
            std::cout << "[ figures  ] " << voice.name << " velocity " << velocity << ": peak at " << peak
                      << " ms, scoop " << depth << " cents, settled at " << settle * 1000.0 << " ms\n";
        }
        EXPECT_GT(depths[80], depths[127]) << voice.name << ": a soft note scoops deeper";
    }
}

// After the note ends the brass fall silent quickly, as the lips stop.
TEST_F(SoundFontTest, BrassReleaseIsShort)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (const Voice& voice : kVoices) {
        const std::vector<double> level = levelDb(render(voice.bank, voice.program, {{0.0, 0.6, voice.key, 110}}, 1.2));
        ASSERT_FALSE(level.empty()) << voice.name;
        const double before = mean(std::vector<double>(level.begin() + 500, level.begin() + 597));
        std::size_t below = 600;
        while (below < level.size() && level[below] > before - 20.0)
            ++below;
        const double seconds = static_cast<double>(below - 600) / 1000.0;
        EXPECT_GE(seconds, 0.03) << voice.name << ": seconds to -20 dB";
        EXPECT_LE(seconds, 0.13) << voice.name << ": seconds to -20 dB";
        std::cout << "[ figures  ] " << voice.name << ": -20 dB after " << seconds * 1000.0 << " ms\n";
    }
}

// A note brightens with its velocity by degrees, with no step from one velocity to the next.
TEST_F(SoundFontTest, BrightnessFollowsVelocitySmoothly)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    for (const Voice& voice : kVoices) {
        std::vector<double> centroids;
        double steepest = 0.0;
        int at = 0;
        for (int velocity = 30; velocity <= 127; ++velocity) {
            const std::vector<double> x = render(voice.bank, voice.program, {{0.0, 0.3, voice.key, velocity}}, 0.3);
            ASSERT_FALSE(x.empty()) << voice.name;
            centroids.push_back(centroid(x, 0.1));
            if (centroids.size() > 1) {
                const double step = std::abs(centroids.back() / centroids[centroids.size() - 2] - 1.0);
                if (step > steepest) {
                    steepest = step;
                    at = velocity;
                }
            }
        }
        EXPECT_LE(steepest, 0.08) << voice.name << ": centroid step into velocity " << at;
        EXPECT_GT(centroids.back(), 1.3 * centroids[10]) << voice.name << ": forte brighter than piano";
        std::cout << "[ figures  ] " << voice.name << ": centroid " << centroids[10] << " Hz at 40, " << centroids[70]
                  << " at 100, " << centroids[80] << " at 110, " << centroids.back() << " at 127; steepest step "
                  << steepest * 100.0 << " % into " << at << "\n";
    }
}

// What a channel of the score plays.
enum class Kind { Brass, Kettle, Kit };

struct Meant {
    // Words, any of which names the instrument in a track, preset or instrument name.
    std::vector<std::string> names;
    Kind kind;
    // Among the brass, the brighter the higher: a trumpet's narrow bore and bell carry the
    // most upper partials, a horn's, its bell turned away and the hand in it, the fewest.
    int brightness = 0;
};

// General MIDI, whose program numbers the score and the font both go by, and whose drum
// channel plays a kit of unpitched percussion whatever its program.
const std::map<int, Meant>& generalMidi()
{
    static const std::map<int, Meant> kPrograms = {
        {47, {{"timpani"}, Kind::Kettle}},
        {56, {{"trumpet"}, Kind::Brass, 3}},
        {57, {{"trombone"}, Kind::Brass, 2}},
        {60, {{"horn"}, Kind::Brass, 1}},
    };
    return kPrograms;
}
const Meant kPercussion = {{"kit", "drum", "percussion"}, Kind::Kit};

bool names(const Meant& meant, std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(meant.names.begin(), meant.names.end(),
                       [&](const std::string& word) { return name.find(word) != std::string::npos; });
}

// A part of the score: a channel's bank and program as its track selects them, and the
// distinct notes it plays with them.
struct Part {
    int channel;
    int bank;
    int program; // -1 where the track selects none, as on the drum channel
    std::string track;
    std::set<std::pair<int, int>> notes; // key, velocity
};

std::vector<Part> partsOf(const MidiData& midi)
{
    std::map<std::tuple<int, int, int>, Part> parts;
    for (const MidiNote& note : midi.notes) {
        Part& part = parts
                         .try_emplace({note.channel, note.bank, note.program},
                                      Part{note.channel,
                                           note.bank,
                                           note.program,
                                           midi.trackNames[static_cast<std::size_t>(note.track)],
                                           {}})
                         .first->second;
        part.notes.emplace(note.key, note.velocity);
    }
    std::vector<Part> out;
    for (auto& [key, part] : parts)
        out.push_back(part);
    return out;
}

std::string describe(const Part& part)
{
    return "track \"" + part.track + "\", channel " + std::to_string(part.channel) + ", bank "
        + std::to_string(part.bank) + ", program " + std::to_string(part.program);
}

const SoundFontPreset* findPreset(const SoundFontData& font, int bank, int program)
{
    for (const SoundFontPreset& preset : font.presets)
        if (preset.bank == bank && preset.program == program)
            return &preset;
    return nullptr;
}

// Each (bank, program) the fanfare plays is the instrument General MIDI means by it: by the
// name of the track that plays it, of the preset FluidSynth gives its channel and of the
// instruments that preset plays, and by ear, on the part's own keys and velocities, each
// note held for a second. Brass are breathed, so they hold their level; drums and kettles
// are struck once and only fade. A kettle is tuned to the note it plays, its principal tone
// carrying much of the stroke; a kit's drums and cymbals are not, the key naming the piece.
// The brass differ in brightness, in the order of the table and each well clear of the
// next, so that neither a note's register nor a synthesiser's filter could put one where
// another belongs; two parts on one instrument, though on notes of their own, sound alike.
TEST_F(SoundFontTest, EachProgramOfTheFanfarePlaysItsInstrument)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    const SoundFontData font = readSoundFont(sound::soundFontBeside(FanfarePath));
    ASSERT_EQ(font.error, "");
    struct Heard {
        const Part* part;
        const Meant* meant;
        double centroid; // Hz, the median over the part's notes
    };
    std::vector<Heard> brass;
    const std::vector<Part> parts = partsOf(midi);
    ASSERT_FALSE(parts.empty());
    for (const Part& part : parts) {
        SCOPED_TRACE(describe(part));
        const bool drums = part.channel == kDrumChannel;
        const auto entry = generalMidi().find(part.program);
        ASSERT_TRUE(drums || entry != generalMidi().end()) << "a program this table does not know";
        const Meant& meant = drums ? kPercussion : entry->second;
        EXPECT_TRUE(names(meant, part.track)) << "the track is named for another instrument";

        fluid_preset_t* preset = presetOf(part.channel, part.bank, part.program);
        ASSERT_NE(preset, nullptr);
        const int bank = fluid_preset_get_banknum(preset);
        const int program = fluid_preset_get_num(preset);
        if (!drums) {
            EXPECT_EQ(bank, part.bank) << "FluidSynth fell back to another bank";
            EXPECT_EQ(program, part.program);
        }
        EXPECT_TRUE(names(meant, fluid_preset_get_name(preset)))
            << "FluidSynth plays preset \"" << fluid_preset_get_name(preset) << "\"";
        const SoundFontPreset* read = findPreset(font, bank, program);
        ASSERT_NE(read, nullptr) << "bank " << bank << " program " << program << " is not in the font as read";
        for (const SoundFontZone& zone : read->zones) {
            if (zone.target >= 0) {
                EXPECT_TRUE(names(meant, font.instruments[static_cast<std::size_t>(zone.target)].name))
                    << "its preset \"" << read->name << "\" plays instrument \""
                    << font.instruments[static_cast<std::size_t>(zone.target)].name << "\"";
            }
        }

        // The note that strays furthest from each mark, by key and velocity.
        struct Worst {
            double value;
            std::string note;
        };
        Worst steadiest{1e9, ""};
        Worst unsteadiest{0.0, ""};
        Worst leastOnKey{1.0, ""};
        Worst mostOnKey{0.0, ""};
        std::vector<double> centroids;
        for (const auto& [key, velocity] : part.notes) {
            const std::string note = "key " + std::to_string(key) + " velocity " + std::to_string(velocity);
            const std::vector<double> x = render(bank, program, {{0.0, 1.0, key, velocity}}, 1.0);
            ASSERT_FALSE(x.empty());
            // As in EveryNoteOfTheFanfareSounds.
            ASSERT_GT(*std::max_element(x.begin(), x.end()), 0.003) << note << " is silent";
            const std::vector<double> level = levelDb(x);
            // How far the level falls from just after the attack to near the note's end.
            const double fall = mean(std::vector<double>(level.begin() + 100, level.begin() + 200))
                - mean(std::vector<double>(level.begin() + 800, level.begin() + 900));
            if (meant.kind == Kind::Brass) {
                if (std::abs(fall) > unsteadiest.value)
                    unsteadiest = {std::abs(fall), note};
                centroids.push_back(centroid(x, 0.15));
                continue;
            }
            if (fall < steadiest.value)
                steadiest = {fall, note};
            const double share = shareNear(x, keyHertz(key));
            if (share < leastOnKey.value)
                leastOnKey = {share, note};
            if (share > mostOnKey.value)
                mostOnKey = {share, note};
        }
        switch (meant.kind) {
        case Kind::Brass:
            EXPECT_LT(unsteadiest.value, 1.5) << unsteadiest.note << ": dB the held level moves by";
            brass.push_back({&part, &meant, percentile(centroids, 0.5)});
            std::cout << "[ figures  ] " << part.track << ": held level within " << unsteadiest.value
                      << " dB, median centroid " << brass.back().centroid << " Hz\n";
            break;
        case Kind::Kettle:
        case Kind::Kit:
            EXPECT_GT(steadiest.value, 3.0) << steadiest.note << ": dB the stroke fades by while held";
            if (meant.kind == Kind::Kettle)
                EXPECT_GT(leastOnKey.value, 0.4)
                    << leastOnKey.note << ": share of the stroke within a semitone of the key";
            else
                EXPECT_LT(mostOnKey.value, 0.1)
                    << mostOnKey.note << ": share of the stroke within a semitone of the key";
            std::cout << "[ figures  ] " << part.track << ": fades by " << steadiest.value << " dB and more, "
                      << leastOnKey.value << " to " << mostOnKey.value << " of each stroke near the key\n";
            break;
        }
    }
    for (std::size_t i = 0; i < brass.size(); ++i) {
        for (std::size_t j = i + 1; j < brass.size(); ++j) {
            const Heard& brighter = brass[i].meant->brightness >= brass[j].meant->brightness ? brass[i] : brass[j];
            const Heard& darker = &brighter == &brass[i] ? brass[j] : brass[i];
            const double ratio = brighter.centroid / darker.centroid;
            const std::string pair = brighter.part->track + " (" + std::to_string(brighter.centroid) + " Hz) and "
                + darker.part->track + " (" + std::to_string(darker.centroid) + " Hz)";
            if (brighter.meant == darker.meant)
                EXPECT_LT(std::max(ratio, 1.0 / ratio), 1.25) << pair << " are one instrument";
            else
                EXPECT_GT(ratio, 1.15) << pair << ": the first should be the brighter";
        }
    }
}

// A held note repeats its loop for as long as it lasts, and where the loop's end runs on into
// its start the waveform must go on as smoothly as anywhere else in the held tone, or the
// note ticks once a round. Each looped sample of an instrument the fanfare plays, at its
// root key, in its zone's loudest velocity, held for four rounds and more: what a prediction
// of the tone fails to foresee stands no higher at the seams than elsewhere, give or take
// half as much again for where the tone's own highest happens to fall. The seams are where
// the font's loop points put them.
TEST_F(SoundFontTest, HeldNotesComeRoundTheirLoopsWithoutAStep)
{
    ASSERT_NE(m_font, FLUID_FAILED);
    const MidiData midi = readMidi(FanfarePath);
    ASSERT_EQ(midi.error, "");
    const SoundFontData font = readSoundFont(sound::soundFontBeside(FanfarePath));
    ASSERT_EQ(font.error, "");
    constexpr int kRounds = 4;
    std::set<std::pair<int, int>> presets;
    for (const Part& part : partsOf(midi)) {
        fluid_preset_t* preset = presetOf(part.channel, part.bank, part.program);
        ASSERT_NE(preset, nullptr) << describe(part);
        presets.emplace(fluid_preset_get_banknum(preset), fluid_preset_get_num(preset));
    }
    std::set<int> instruments;
    std::size_t looped = 0;
    double worst = 0.0;
    for (const auto& [bank, program] : presets) {
        const SoundFontPreset* preset = findPreset(font, bank, program);
        ASSERT_NE(preset, nullptr) << "bank " << bank << " program " << program;
        for (const SoundFontZone& presetZone : preset->zones) {
            // Each instrument once, through the first preset that plays it.
            if (presetZone.target < 0 || !instruments.insert(presetZone.target).second)
                continue;
            const SoundFontInstrument& instrument = font.instruments[static_cast<std::size_t>(presetZone.target)];
            // A global zone's sample mode holds for the zones that set none.
            const int modes
                = instrument.zones.front().target < 0 ? instrument.zones.front().generator(kSf2SampleModes, 0) : 0;
            for (const SoundFontZone& zone : instrument.zones) {
                const int mode = zone.generator(kSf2SampleModes, modes);
                if (zone.target < 0 || (mode != kSf2LoopContinuously && mode != kSf2LoopUntilRelease))
                    continue;
                const SoundFontSample& sample = font.samples[static_cast<std::size_t>(zone.target)];
                SCOPED_TRACE(instrument.name + ", sample " + sample.name);
                ASSERT_GT(sample.loopEnd, sample.loopStart) << "a looped sample with no loop";
                ASSERT_TRUE(sample.rootKey >= zone.lowKey && sample.rootKey <= zone.highKey)
                    << "its zone does not play its root key " << sample.rootKey;
                ++looped;
                // At the root key each point of the sample takes this many of the output's.
                const double stretch = kRate / sample.sampleRate;
                const double first = (sample.loopEnd - sample.start) * stretch;
                const double round = (sample.loopEnd - sample.loopStart) * stretch;
                const double seconds = (first + kRounds * round) / kRate + 0.02;
                const std::vector<double> x
                    = render(bank, program, {{0.0, seconds, sample.rootKey, zone.highVelocity}}, seconds);
                ASSERT_FALSE(x.empty());
                // How near each seam a step is looked for, the vibrato's sway being far less, and
                // how far from any seam the rest of the held tone lies, which runs from a little
                // into the loop to the end.
                const auto roundFrames = static_cast<std::size_t>(round);
                const std::size_t reach = std::min(at(0.003), roundFrames / 8);
                const std::size_t clear = std::min(at(0.01), roundFrames / 4);
                const std::size_t from
                    = static_cast<std::size_t>(std::lround((sample.loopStart - sample.start) * stretch)) + clear;
                const std::vector<double> residual = unforeseen(x, from, x.size());
                std::vector<bool> nearSeam(residual.size(), false);
                double seams = 0.0;
                for (int k = 0; k <= kRounds; ++k) {
                    const auto seam = static_cast<std::size_t>(std::lround(first + k * round)) - from;
                    seams = std::max(seams, highest(residual, seam - reach, seam + reach));
                    for (std::size_t n = seam - clear; n < std::min(residual.size(), seam + clear); ++n)
                        nearSeam[n] = true;
                }
                double elsewhere = 0.0;
                for (std::size_t n = 0; n < residual.size(); ++n)
                    if (!nearSeam[n])
                        elsewhere = std::max(elsewhere, residual[n]);
                ASSERT_GT(elsewhere, 0.0) << "the held note is silent";
                worst = std::max(worst, seams / elsewhere);
                EXPECT_LT(seams, 1.5 * elsewhere)
                    << "what a prediction of the tone fails to foresee reaches " << seams << " at the loop's seams, "
                    << elsewhere << " at most elsewhere in the held tone";
            }
        }
    }
    EXPECT_GT(looped, 0u) << "no instrument of the fanfare loops";
    std::cout << "[ figures  ] " << looped << " looped samples; worst seam against the rest of the held tone " << worst
              << "\n";
}

} // namespace
