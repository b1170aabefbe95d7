#pragma once

// The game's four sound cues: the file each plays from the SE folder, the device that plays
// it, and its level in the mix. Both the program and the sound module read this one table.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sound {

enum class Cue { Fanfare, Gate, Hoofbeats, Cheer };
constexpr std::array kAllCues{Cue::Fanfare, Cue::Gate, Cue::Hoofbeats, Cue::Cheer};

// A standard MIDI file for the synthesiser, or a WAV file for the wave mixer.
enum class Device { Midi, Wave };

struct CueSetup {
    std::string_view name;
    Device device;
    // Relative to the program folder, written with backslashes as the game has always
    // named them.
    std::string_view fileText;
    // Mixer volume out of 128. The files peak at -1 dBFS; the fanfare is over before the
    // gate opens, and gate, hoofbeats and cheer together reach about full scale where their
    // peaks coincide, which the mix's limiter bends to between -3 and -1 dBFS. The fanfare,
    // the race and the cheer sit within 6 dB of each other in loudness (the recorded-race
    // test measures both).
    int volume;
};

constexpr std::array<CueSetup, kAllCues.size()> kCues{{
    {"fanfare", Device::Midi, "\\SE\\fan2.mid", 128},
    {"gate", Device::Wave, "\\SE\\gate2.wav", 96},
    {"hoofbeats", Device::Wave, "\\SE\\asioto10.wav", 112},
    {"cheer", Device::Wave, "\\SE\\kansei.wav", 82},
}};

constexpr const CueSetup& setup(Cue cue)
{
    return kCues[static_cast<std::size_t>(cue)];
}

// The soundfont the synthesiser plays the fanfare with: the game's own, written beside the
// cues at build time, with the instruments the fanfare is scored for.
constexpr std::string_view kSoundFontFileText = "\\SE\\fanfare.sf2";

// Each cue sounds on a mixer channel of its own, so stopping one never cuts another.
constexpr int mixerChannel(Cue cue)
{
    return static_cast<int>(cue);
}
static_assert(
    [] {
        for (std::size_t a = 0; a < kAllCues.size(); ++a) {
            for (std::size_t b = a + 1; b < kAllCues.size(); ++b) {
                if (mixerChannel(kAllCues[a]) == mixerChannel(kAllCues[b]))
                    return false;
            }
        }
        return true;
    }(),
    "no two cues share a mixer channel");

// The program folder followed by the file text, its backslashes turned into the system's
// separator.
std::string resolveFileText(std::string_view programFolder, std::string_view fileText);

// Where the cue's file is looked for.
inline std::string cueFile(std::string_view programFolder, Cue cue)
{
    return resolveFileText(programFolder, setup(cue).fileText);
}

// Where the soundfont is looked for.
inline std::string soundFontFile(std::string_view programFolder)
{
    return resolveFileText(programFolder, kSoundFontFileText);
}

// The soundfont for a MIDI cue at `midiPath`: the one in the cue's own folder.
std::string soundFontBeside(const std::string& midiPath);

} // namespace sound
