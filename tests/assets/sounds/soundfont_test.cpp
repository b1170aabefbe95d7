// The fanfare's soundfont as the synthesiser reads it: FluidSynth loads it without a word
// of complaint, every note the fanfare plays finds an instrument and sounds, and its brass
// play as players do: tongued notes that bite and part, a vibrato only on held notes, no two
// players in lockstep, brightness that grows with the breath, and no click.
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

// The spectral centroid in Hz of 8192 points from `from` seconds, magnitude weighted.
double centroid(const std::vector<double>& x, double from)
{
    constexpr std::size_t kSize = 8192;
    std::vector<std::complex<double>> a(kSize);
    for (std::size_t n = 0; n < kSize; ++n)
        a[n] = x[at(from) + n] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / kSize));
    fft(a);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < kSize / 2; ++k) {
        const double hz = static_cast<double>(k) * kRate / kSize;
        weighted += hz * std::abs(a[k]);
        total += std::abs(a[k]);
    }
    return weighted / total;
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

} // namespace
