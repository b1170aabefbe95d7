#pragma once

// Plays a MIDI file through SDL2_mixer's own MIDI music with the soundfont beside it, as the
// game once did, into SDL's disk audio driver, to hear or measure what players will hear: the
// game's own synthesiser plays the samples SDL2_mixer's music makes, sample for sample
// (tests/sound/sdl/midi_synth_test.cpp holds it to that).

#include "sound/Cues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

struct MusicRender {
    std::vector<std::int16_t> samples; // interleaved stereo, 44.1 kHz
    std::string error; // empty on success
};

// Plays `midiPath` in real time for `seconds`, or until it ends, at mixer volume
// `volume` (0..128), with `soundFont`, by default the one the game would use for it.
// `rawPath` receives the disk driver's output and is left in place. SDL_mixer mixes
// `bufferFrames` frames at a time. Must run in a process that has not yet started SDL's
// audio.
MusicRender renderMusic(const std::string& midiPath, const std::string& rawPath, double seconds, int volume,
                        const std::string& soundFont, int bufferFrames = 1024);
inline MusicRender renderMusic(const std::string& midiPath, const std::string& rawPath, double seconds, int volume)
{
    return renderMusic(midiPath, rawPath, seconds, volume, sound::soundFontBeside(midiPath));
}

} // namespace soundgen
