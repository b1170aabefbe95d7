#pragma once

// The game's four sound cues and the channel each plays on: play sets up the channel for
// the cue's file in the SE folder and starts it; stop silences it.

#include "sound/MultimediaControl.h"

#include <array>
#include <string>
#include <string_view>

namespace sound {

enum class Cue { Fanfare, Gate, Hoofbeats, Cheer };
constexpr int kCueCount = 4;

struct CueSetup {
    std::string_view deviceType;
    // Relative to the program folder, written with backslashes as the game has always
    // named them.
    std::string_view fileText;
    // Mixer volume out of 128, chosen so that all four cues together stay below full scale.
    int volume;
};

constexpr std::array<CueSetup, kCueCount> kCues{{
    {"Sequencer", "\\SE\\fan2.mid", 48},
    {"waveaudio", "\\SE\\gate2.wav", 28},
    {"waveaudio", "\\SE\\asioto10.wav", 28},
    {"waveaudio", "\\SE\\kansei.wav", 28},
}};

constexpr const CueSetup& setup(Cue cue) { return kCues[static_cast<std::size_t>(cue)]; }

// The program folder followed by the file text, its backslashes turned into the system's
// separator.
std::string resolveFileText(std::string_view programFolder, std::string_view fileText);

class CuePlayer {
public:
    // The channels in cue order: MMControl1 plays the fanfare, MMControl4 the cheer.
    CuePlayer(std::string programFolder, const std::array<MultimediaControl*, kCueCount>& channels);

    void play(Cue cue);
    void stop(Cue cue);

    // Where the cue's file is looked for.
    std::string fileName(Cue cue) const;

private:
    MultimediaControl& channel(Cue cue) { return *m_channels[static_cast<std::size_t>(cue)]; }

    std::string m_programFolder;
    std::array<MultimediaControl*, kCueCount> m_channels;
};

} // namespace sound
