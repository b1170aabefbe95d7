#pragma once

// A SoundFont 2.01 bank as the few RIFF chunks a synthesiser reads: mono 16-bit samples,
// instruments whose zones map key and velocity ranges onto them, and presets by bank and
// program number that play the instruments.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace soundgen::sf2 {

// The generators the bank uses, by their numbers in the format.
enum class Generator : std::uint16_t {
    VibLfoToPitch = 6, // cents
    InitialFilterFc = 8, // absolute cents
    Pan = 17, // tenths of a per cent, -500 left to 500 right
    DelayVibLfo = 23, // timecents
    FreqVibLfo = 24, // absolute cents
    AttackVolEnv = 34, // timecents
    HoldVolEnv = 35,
    DecayVolEnv = 36,
    SustainVolEnv = 37, // centibels of attenuation
    ReleaseVolEnv = 38, // timecents
    Instrument = 41,
    KeyRange = 43,
    VelRange = 44,
    InitialAttenuation = 48, // centibels
    SampleId = 53,
    SampleModes = 54,
};

// Sample modes: played once, or looped for as long as the note sounds and its release.
constexpr std::int16_t kNoLoop = 0;
constexpr std::int16_t kLoop = 1;

struct Sample {
    std::string name;
    std::vector<std::int16_t> points;
    int sampleRate = 44100;
    int rootKey = 60;
    // The loop, [begin, end) in points from the sample's start; empty when begin == end.
    std::uint32_t loopBegin = 0;
    std::uint32_t loopEnd = 0;
};

// A modulator's source: a controller, its direction and its curve, as the format packs them.
constexpr std::uint16_t kNoSource = 0;
constexpr std::uint16_t kVelocity = 2;
constexpr std::uint16_t kFalling = 1 << 8; // from 1 at the controller's lowest to 0 at its highest
constexpr std::uint16_t kSwitch = 3 << 10;

// A controller's part in a generator: the generator moves by `amount` times the source's
// value, and times the second source's when there is one.
struct Modulator {
    std::uint16_t source = kNoSource;
    Generator destination = Generator::InitialAttenuation;
    std::int16_t amount = 0;
    std::uint16_t amountSource = kNoSource;
};

struct Zone {
    int lowKey = 0;
    int highKey = 127;
    int lowVelocity = 0;
    int highVelocity = 127;
    std::vector<std::pair<Generator, std::int16_t>> generators;
    std::vector<Modulator> modulators;
    // The sample played (an instrument's zone) or the instrument (a preset's zone).
    int target = 0;
};

struct Instrument {
    std::string name;
    std::vector<Zone> zones;
};

struct Preset {
    std::string name;
    int program = 0;
    int bank = 0;
    std::vector<Zone> zones;
};

struct Bank {
    std::string name;
    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<Preset> presets;
};

// Converts seconds to the format's timecents.
std::int16_t timecents(double seconds);
// Converts a frequency to the format's absolute cents.
std::int16_t absoluteCents(double hertz);

// The file's bytes.
std::vector<std::uint8_t> serialise(const Bank& bank);

} // namespace soundgen::sf2
