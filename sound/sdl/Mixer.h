#pragma once

// The audio output and the sounds loaded for it, on SDL2_mixer. Opening the device and
// decoding the files is slow (the soundfont alone takes tens of milliseconds), so the
// program opens and prepares after its window is first painted; the cues then find
// everything ready when a cue starts.
//
// An open output mixes on SDL's audio thread all the time, silence too, waking it every
// buffer. While nothing sounds, the main thread holds the output's lock, so that thread
// waits on it instead; starting a sound releases it, and the sound is mixed at once.
//
// A WAV file already in the output's own format plays straight from a mapping of the file:
// only the part a race gets to play is ever read into memory, where a decoded copy would hold
// all of it (the hoofbeats last twice the longest race, for a machine that loses ticks).
//
// Nothing here is fatal: with no audio device the mixer plays into SDL's silent dummy
// output, and a file that cannot be used is reported once and stays silent.

#include "sound/player/SoundPlayer.h"
#include "sound/sdl/PeakLimiter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace sound {

struct LoadedSound {
    Mix_Chunk* chunk = nullptr;
    _Mix_Music* music = nullptr;
    // The file a wave cue plays from, mapped, when it needs no converting; the chunk's
    // samples lie in it.
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
};

class Mixer {
public:
    explicit Mixer(Report report = reportOnStderr, ToMainThread toMainThread = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the output once; later calls do nothing. False if there is no output at all,
    // or if it has been closed.
    bool open();
    bool isOpen() const { return m_ready; }

    // The decoded file, loaded on first use; nullptr if it cannot be played.
    const LoadedSound* load(Device device, const std::string& path);

    // Runs `what` while the audio thread waits between buffers, so that what it finds of a
    // channel (still playing) stays true until it has acted on it (an effect registered).
    void withOutputHeld(const std::function<void()>& what);

    // Lets the output run again; called after a sound is started.
    void wake();
    // Lets the output rest if nothing sounds; called from the main thread only.
    void rest();
    bool resting() const { return m_resting; }

    // Silences every channel and closes the output for good; what was loaded is gone.
    void close();

private:
    void report(const std::string& what, const std::string& why) const { m_report(what + ": " + why); }
    bool openOutput();
    static void soundEnded();

    Report m_report;
    ToMainThread m_toMainThread;
    // What the audio thread's calls reach this mixer through; gone with it.
    std::shared_ptr<Mixer*> m_self = std::make_shared<Mixer*>(this);
    bool m_opened = false;
    bool m_ready = false;
    // Keeps the whole mix under its ceiling; runs on the audio thread while the output is open.
    std::optional<PeakLimiter> m_limiter;
    std::uint32_t m_device = 0;
    bool m_resting = false;
    // Failures are kept too, so each problem is reported once.
    std::map<std::string, LoadedSound> m_sounds;
};

} // namespace sound
