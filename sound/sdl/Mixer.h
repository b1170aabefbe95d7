#pragma once

// The audio output and the sounds loaded for it, on SDL2_mixer. Opening the device and
// decoding the files is slow (the soundfont alone takes tens of milliseconds), so the
// program opens and prepares after its window is first painted; the cues then find
// everything decoded when a cue starts.
//
// An open output costs the sound server work all the time, silence too, and keeps its sound
// card awake, so the output is open only while something can sound: the sounds stay decoded
// while it is closed (always in the one format the output is opened with), and opening it
// again takes some 2 to 20 milliseconds. While it is open and nothing sounds but more can
// follow, the main thread holds the output's lock, so that SDL's audio thread waits on it
// instead of mixing silence; starting a sound releases it, and the sound is mixed at once.
// Closing goes on on a thread of its own, as SDL waits there for buffers to drain.
//
// A WAV file already in the output's own format plays straight from a mapping of the file:
// only the part a race gets to play is ever read into memory, where a decoded copy would hold
// all of it (the hoofbeats last twice the longest race, for a machine that loses ticks).
//
// Nothing here is fatal: where SDL's default audio driver fails, the other real ones are
// tried, then the mixer plays into SDL's silent dummy output, saying once what was tried;
// a file that cannot be used is reported once and stays silent.

#include "sound/player/SoundPlayer.h"
#include "sound/sdl/PeakLimiter.h"

#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace sound {

struct FreeChunk {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct FreeMusic {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
struct Unmap {
    std::size_t size = 0;
    void operator()(void* mapping) const;
};

// A decoded sound. Each part is freed with it, which must come before SDL_mixer quits.
struct LoadedSound {
    // The file a wave cue plays from, mapped, when it needs no converting; the chunk's
    // samples lie in it, so it goes after the chunk.
    std::unique_ptr<void, Unmap> mapping;
    std::unique_ptr<Mix_Chunk, FreeChunk> chunk;
    std::unique_ptr<Mix_Music, FreeMusic> music;
};

class Mixer {
public:
    // What the sound server shows for the output.
    struct Names {
        std::string stream;
        std::string iconName;
    };

    explicit Mixer(Report report = reportOnStderr, ToMainThread toMainThread = {}, Names names = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Sets the mixer up on the first call, and opens the output if it is closed. False if
    // there is no output at all, or if the mixer has been closed for good.
    bool open();
    bool isOpen() const { return m_ready; }
    // Whether the output is open now.
    bool outputOpen() const { return m_outputOpen; }

    // The decoded file, loaded on first use; nullptr if it cannot be played.
    const LoadedSound* load(Device device, const std::string& path);

    // Runs `what` while the audio thread waits between buffers, so that what it finds of a
    // channel (still playing) stays true until it has acted on it (an effect registered).
    void withOutputHeld(const std::function<void()>& what);

    // Lets the output run again; called after a sound is started.
    void wake();
    // Whether more sounds can follow the ones playing: until then the output only rests
    // between them (its lock held), after that it closes once nothing sounds.
    void expectMore(bool more);
    // Lets the output rest, or closes it, if nothing sounds; called from the main thread only.
    void rest();
    // Opens the output for a sound about to start, resting: a server that had been
    // receiving silence from it would play the sound only after that.
    void standBy();
    bool resting() const { return m_resting; }

    // Silences every channel and closes the output for good; what was loaded is gone.
    void close();
    // Waits until an output that is closing has closed. Every use of SDL_mixer here comes
    // after it (opening does it first, and so does closing for good); code that looks at
    // SDL_mixer's state itself calls it first.
    void finishClosing();

private:
    void report(const std::string& what, const std::string& why) const { m_report(what + ": " + why); }
    // The first opening: SDL's default driver, the other real ones, silence.
    bool chooseOutput();
    bool openOutput();
    // Stops every sound and lets the output close on a thread of its own.
    void closeOutput();
    // Holds the audio thread before its next buffer.
    void hold();
    void nameStreams() const;
    static void soundEnded();

    Report m_report;
    ToMainThread m_toMainThread;
    Names m_names;
    // What the audio thread's calls reach this mixer through; gone with it.
    std::shared_ptr<Mixer*> m_self = std::make_shared<Mixer*>(this);
    bool m_opened = false;
    bool m_ready = false;
    bool m_outputOpen = false;
    bool m_expectingMore = false;
    // Keeps the whole mix under its ceiling; runs on the audio thread while the output is open.
    std::optional<PeakLimiter> m_limiter;
    std::uint32_t m_device = 0;
    bool m_resting = false;
    // How the output rests on the driver it is open on: paused, or its lock held.
    bool m_restByPausing = false;
    // Whether "no audio device" has been said.
    bool m_silent = false;
    // Failures are kept too, so each problem is reported once.
    std::map<std::string, LoadedSound> m_sounds;
    // SDL's close of the output, while it runs.
    std::thread m_closing;
};

} // namespace sound
