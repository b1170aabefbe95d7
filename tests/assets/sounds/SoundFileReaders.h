#pragma once

// Independent readers for the generated WAV, MIDI and SoundFont files, strict about their
// structure, so the tests do not trust the writers they are checking.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WavData {
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::vector<double>> channelSamples; // per channel, in [-1, 1)
    std::string error; // empty when the file is well formed

    std::size_t frames() const { return channelSamples.empty() ? 0 : channelSamples.front().size(); }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

WavData readWav(const std::string& path);

struct MidiNote {
    int track;
    int channel;
    int key;
    std::uint32_t onTick;
    int velocity;
    int program; // the channel's program when the note starts; -1 if none was set
    int bank = 0; // the channel's bank (controller 0) when the note starts
    std::uint32_t offTick = 0;
};

struct MidiData {
    int format = -1;
    int declaredTracks = 0;
    int ticksPerBeat = 0;
    int trackChunks = 0;
    std::uint32_t endTick = 0; // the latest end-of-track
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos; // tick, microseconds per beat
    std::vector<int> programs;
    std::array<int, 16> channelPrograms{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 16> channelBanks{};
    std::vector<MidiNote> notes;
    std::vector<MidiNote> hangingNotes; // note-ons never released before end-of-track
    std::vector<std::string> trackNames; // per track chunk, empty where it names none
    std::string error;

    double secondsAt(std::uint32_t tick) const;
};

MidiData readMidi(const std::string& path);

// A SoundFont 2 bank's presets, instruments and sample headers.
struct SoundFontZone {
    int lowKey = 0;
    int highKey = 127;
    int lowVelocity = 0;
    int highVelocity = 127;
    // The instrument (a preset's zone) or the sample (an instrument's zone); -1 for a
    // global zone.
    int target = -1;
    std::vector<std::pair<int, int>> generators; // number, signed amount; ranges and target left out

    int generator(int number, int otherwise) const;
};

struct SoundFontPreset {
    std::string name;
    int program = 0;
    int bank = 0;
    std::vector<SoundFontZone> zones;
};

struct SoundFontInstrument {
    std::string name;
    std::vector<SoundFontZone> zones;
};

struct SoundFontSample {
    std::string name;
    // In points from the start of the sample data, all within it: [start, end), and the loop
    // [loopStart, loopEnd) within those.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    int sampleRate = 0;
    int rootKey = 0;
};

struct SoundFontData {
    std::vector<SoundFontPreset> presets;
    std::vector<SoundFontInstrument> instruments;
    std::vector<SoundFontSample> samples;
    std::string error;
};

// The format's generator numbers the tests read.
constexpr int kSf2SampleModes = 54;
constexpr int kSf2LoopContinuously = 1;
constexpr int kSf2LoopUntilRelease = 3;

SoundFontData readSoundFont(const std::string& path);

std::vector<std::uint8_t> readBytes(const std::string& path);
