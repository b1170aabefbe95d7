#pragma once

// A MIDI file played on FluidSynth into the mixer's music hook, as SDL_mixer's own FluidSynth
// music would play it, with a synthesiser sized for the game's fanfare.
//
// SDL_mixer has no say in the synthesiser's polyphony, and FluidSynth's default of 256 voices
// sets aside room for all of them with every synthesiser, far more than the fanfare ever
// sounds at once. Everything else is as SDL_mixer does it, so that the samples are the same: its
// settings (FluidSynth's defaults at the output's rate), its file player, its volume as the
// synthesiser's gain, rendering in blocks of the output's buffer, its fade in steps of a
// buffer, and its end, once the player has played the file's last event. The synthesiser is
// no audio stream of SDL's, so it outlives the audio driver: over SDL 3 too, the music goes
// on where it was after an output that was lost opens again.

#include "sound/sdl/OutputFormat.h"

#include <fluidsynth.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sound {

class MidiSynth {
public:
    // The voices the synthesiser can sound at once: the fanfare's busiest moment, with room.
    static constexpr int kPolyphony = 48;

    // The file on a synthesiser of its own with the soundfont's instruments; nullptr, and
    // `problem` said, if either cannot be read. Called while SDL's audio is up: FluidSynth
    // built on SDL 3 warns otherwise.
    static std::unique_ptr<MidiSynth> load(const std::string& midiPath, const std::string& soundFont,
                                           std::string& problem);
    ~MidiSynth();
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // Every call but mix() is made on the main thread, and each may meet mix() running on
    // the audio thread.

    // Plays the file from its start at a volume out of SDL_mixer's 128.
    void start(int volume);
    // Lowers the volume to nothing over `ms` and then stops, in SDL_mixer's steps of a
    // buffer; nothing if it is not playing.
    void fadeOut(int ms);
    // Stops at once, without a word to onEnd.
    void halt();
    // Renders on without a sound until `frames` have gone since the start: where a lost
    // output that opens again is to take it up.
    void windOn(std::uint64_t frames);
    bool playing() const;
    // Called on the audio thread when the music ends by itself or its fade has ended, with
    // the synthesiser held: it must not call back into it.
    void onEnd(std::function<void()> ended);

    // The mixer's music hook: the next `length` bytes of 16-bit stereo frames, written over
    // what `stream` holds, as the music goes first in the mix; untouched once it has ended.
    static void mix(void* synth, std::uint8_t* stream, int length);
    // The same for `frames` frames, for a caller of its own.
    void render(std::int16_t* stream, int frames);

    // The voices sounding now.
    int voicesInUse() const;

private:
    MidiSynth() = default;
    // One of the output's buffers; true if the music ended with it.
    bool renderLocked(std::int16_t* stream, int frames);
    void setGain(int volume);
    void stopLocked();

    mutable std::mutex m_mutex;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
    std::function<void()> m_ended;
    bool m_playing = false;
    // Whether the player has played before, and must be wound back to the file's start.
    bool m_played = false;
    int m_volume = 0;
    // SDL_mixer's fade: steps taken and to take, one a buffer.
    std::optional<int> m_fadeStep;
    int m_fadeSteps = 0;
    // The block last rendered and how much of it has been handed out, as SDL_mixer renders a
    // buffer's worth at a time and hands out what the output asks for.
    std::array<std::int16_t, kChannels * kChunkFrames> m_block{};
    int m_blockUsed = 0;
    int m_blockFrames = 0;
    std::uint64_t m_framesPlayed = 0;
};

} // namespace sound
