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
enum class Device { Sequencer, WaveAudio };

struct CueSetup {
    std::string_view name;
    Device device;
    // Relative to the program folder, written with backslashes as the game has always
    // named them.
    std::string_view fileText;
    // Mixer volume out of 128, chosen so that all four cues together stay below full scale.
    int volume;
};

constexpr std::array<CueSetup, kAllCues.size()> kCues{{
    {"fanfare", Device::Sequencer, "\\SE\\fan2.mid", 48},
    {"gate", Device::WaveAudio, "\\SE\\gate2.wav", 28},
    {"hoofbeats", Device::WaveAudio, "\\SE\\asioto10.wav", 28},
    {"cheer", Device::WaveAudio, "\\SE\\kansei.wav", 28},
}};

// The files peak at -1 dBFS; the mixer adds the four cues without limiting them.
static_assert(
    [] {
        double total = 0;
        for (const CueSetup& c : kCues)
            total += c.volume / 128.0 * 0.8913; // -1 dBFS
        return total < 1.0;
    }(),
    "all four cues together must stay below full scale");

constexpr const CueSetup& setup(Cue cue)
{
    return kCues[static_cast<std::size_t>(cue)];
}

// The General MIDI soundfont the synthesiser plays the fanfare with (Debian's
// timgm6mb-soundfont).
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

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

} // namespace sound
