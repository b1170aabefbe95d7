#pragma once

// The sounds decoded for the audio output, each file once: a cue then starts at once, and a
// file that cannot be played is reported once and stays silent. Decoding goes through the
// output's way into SDL_mixer, with SDL_mixer open in the output's format (see
// AudioOutput::readyToDecode).
//
// A WAV file already in the output's own format plays straight from a mapping of the file:
// only the part a race gets to play is ever read into memory, where a decoded copy would hold
// all of it (the hoofbeats last twice the longest race, for a machine that loses ticks). A
// file cut short while it plays falls silent where its sound has gone (see MappedFile).

#include "sound/Cues.h"
#include "sound/player/SoundPlayer.h"
#include "sound/sdl/AudioOutput.h"
#include "sound/sdl/MappedFile.h"
#include "sound/sdl/MidiSynth.h"
#include "sound/sdl/MixerObjects.h"

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sound {

// A decoded sound: a wave's samples, or the synthesiser that plays a MIDI file.
struct LoadedSound {
    // The file a wave cue plays from, mapped, when it needs no converting; the chunk's
    // samples lie in it, so it goes after the chunk.
    MappedFile mapping;
    ChunkPtr chunk;
    std::unique_ptr<MidiSynth> music;
};

class SoundCache {
public:
    SoundCache(AudioOutput& output, Report report);
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // The decoded file, decoded on first use; nullptr if it cannot be played, or if it has
    // never been decoded and cannot be now (the output lost, or closed for good).
    const LoadedSound* load(Device device, const std::string& path);
    // Frees every sound.
    void clear();

private:
    void report(const std::string& what, const std::string& why) const { m_report(what + ": " + why); }
    // What an earlier load of the file gave: the sound, or nullptr where it failed; nothing
    // if it was never tried.
    std::optional<const LoadedSound*> loaded(const std::string& path) const;
    const LoadedSound* decode(Device device, const std::string& path);

    AudioOutput& m_output;
    Report m_report;
    // Failures are kept too, so each problem is reported once.
    std::map<std::string, LoadedSound> m_sounds;
};

} // namespace sound
