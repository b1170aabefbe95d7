#pragma once

// The audio output's life on SDL2_mixer, which is the one way into SDL_mixer for the sound
// module (see mix()). The music plays on a synthesiser of the module's own, hooked into the
// mixer as its music (see MidiSynth).
//
// An open output costs the sound server work all the time, silence too, and keeps its sound
// card awake, so the output is open only while something can sound, and SDL's audio driver,
// with its own connection to the server, is loaded only while the output is open. Sounds are
// decoded through SDL's silent driver, in the one format the output is always opened with,
// and stay decoded while it is closed: nothing reaches the server until the first sound is
// to play. While the output is open and nothing sounds but more can follow, the main thread
// holds the output's lock, so that SDL's audio thread waits on it instead of mixing silence;
// starting a sound releases it, and the sound is mixed at once. Closing goes on on a thread
// of its own, as SDL waits there for buffers to drain.
//
// A sound server that goes away mid-race (restarted by the desktop, say) takes the output's
// device with it; SDL then mixes on into nothing. The output notes what sounds, closes the
// device and opens it again every little while until the server is back, and starts the cues
// that would still be sounding where they would be by then; the race goes on meanwhile.
//
// Nothing here is fatal: where SDL's default audio driver fails, the other real ones are
// tried, then the output plays into SDL's silent dummy output, saying once what was tried.

#include "sound/player/SoundPlayer.h"
#include "sound/sdl/MidiSynth.h"
#include "sound/sdl/MixerObjects.h"
#include "sound/sdl/PeakLimiter.h"
#include "sound/sdl/PlayedPages.h"

#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace sound {

class AudioOutput {
public:
    // What the sound server shows for the output.
    struct Names {
        std::string stream;
    };

    explicit AudioOutput(Report report = reportOnStderr, ToMainThread toMainThread = {}, Names names = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the output if it is closed. False if there is no output at all, or if it has been
    // closed for good.
    bool open();
    // Whether the output is open now.
    bool outputOpen() const { return m_outputOpen; }

    // Whether SDL_mixer is open in the output's format, for decoding: the output itself, or,
    // while it is closed, SDL's silent driver, which stays open until the next rest() or
    // open(), so that nothing reaches the sound server before a sound is to play. False while
    // the output is lost, or once it has closed for good.
    bool readyToDecode();

    // Starts a decoded wave on its channel, or the music, at a volume of SDL_mixer's, opening
    // the output if it is closed. While the output is lost they start where they would be
    // once it is back. A wave that plays from a mapping of its file lets go of what it has
    // played as it goes (see PlayedPages).
    void playChunk(int channel, Mix_Chunk* chunk, int volume, bool fromMapping);
    void playMusic(MidiSynth* music, int volume);
    // The cue on the channel (or the music) is stopping: it is not to be taken up again
    // when a lost output comes back.
    void forget(int channel);
    void forgetMusic();
    // Fades the music out over `ms`, as SDL_mixer fades its own, if it plays on the output.
    void fadeOutMusic(int ms);
    // Whether the music sounds on the output.
    bool musicPlaying() const;
    // The music is about to be freed: it stops, and nothing of the output's refers to it.
    void dropMusic(MidiSynth* music);

    // Runs `what` while the audio thread waits between buffers, so that what it finds of a
    // channel (still playing) stays true until it has acted on it (an effect registered).
    // The device locked is the one unlocked, whatever `what` does; an output that `what`
    // closes finishes closing only once it is unlocked.
    void withOutputHeld(const std::function<void()>& what);

    // The way into SDL_mixer from the main thread: every call of a Mix_ function here and in
    // the cue player goes through it. An output closing on its thread owns SDL_mixer until it
    // has closed, so `call` runs once it has.
    template <typename Call>
    decltype(auto) mix(Call&& call)
    {
        finishClosing();
        return std::forward<Call>(call)();
    }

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

    // Silences every channel and closes the output for good.
    void close();
    // Whether the output's device died under it and is being tried again.
    bool lost() const { return m_lost; }

    // Waits until an output that is closing has closed; code that looks at SDL_mixer's state
    // itself, outside mix(), calls it first.
    void finishClosing();

private:
    void report(const std::string& what, const std::string& why) const { m_report(what + ": " + why); }
    // SDL's hints, once.
    void setUp();
    void quitDriver();
    bool openOnce();
    bool openDecoding();
    void closeDecoding();
    // SDL_mixer opened on the driver SDL has initialised, in the one format of every sound.
    static bool openMixer();
    void holdWhile(const std::function<void()>& what);
    void stopOutput();
    // The first opening: SDL's default driver, the other real ones, silence.
    bool chooseOutput();
    bool openOutput();
    // Stops every sound and lets the output close on a thread of its own, at once or, while
    // the output is held, as it is released.
    void closeOutput();
    void startClosing();
    // Holds the audio thread before its next buffer.
    void hold();
    void nameStreams() const;
    static void soundEnded();
    // The music hooked into the mixer, from its start or from where it was.
    void hookMusic(MidiSynth* music);
    static void postMix(void* output, Uint8* stream, int length);
    // Has the main thread told, once an output, that the output is lost; from any thread.
    void tellLost();
    // The output's device died under it: what sounds is noted and the output closed, and
    // it is tried again every little while until it opens or nothing is left to play.
    void outputLost();
    void retryLost();
    void endLoss();
    // The cues noted when the output was lost, started again where they would be by now.
    void takeUp();

    Report m_report;
    ToMainThread m_toMainThread;
    Names m_names;
    // What the audio thread's calls reach this output through; gone with it.
    std::shared_ptr<AudioOutput*> m_self = std::make_shared<AudioOutput*>(this);
    bool m_setUp = false;
    // Closed for good, or no output at all could be opened: nothing opens again.
    bool m_finished = false;
    bool m_outputOpen = false;
    // SDL_mixer open on SDL's silent driver, for decoding with no output open.
    bool m_decoding = false;
    // The driver the output last opened on, tried first the next time.
    std::string m_driver;
    bool m_expectingMore = false;
    // Keeps the whole mix under its ceiling; runs on the audio thread while the output is open.
    std::optional<PeakLimiter> m_limiter;
    std::uint32_t m_device = 0;
    // Read by the watch on the output, on its own thread.
    std::atomic<bool> m_resting = false;
    // How the output rests on the driver it is open on: paused, or its lock held.
    bool m_restByPausing = false;
    // Whether "no audio device" has been said.
    bool m_silent = false;
    // SDL's close of the output, while it runs, and how many closes have begun.
    std::thread m_closing;
    unsigned m_closings = 0;
    // How deep withOutputHeld calls are nested now, and whether a close waits for them.
    int m_holds = 0;
    bool m_closeWaits = false;
    bool m_closeForGood = false;
    using Clock = std::chrono::steady_clock;
    // What plays on a channel (and on the music stream), since when, for taking it up again.
    struct Playing {
        const Mix_Chunk* chunk = nullptr;
        MidiSynth* music = nullptr;
        int volume = 0;
        Clock::time_point since;
    };
    std::map<int, Playing> m_playing;
    std::optional<Playing> m_music;
    // The music the open output's mixer renders; it stops with the output, but not with a
    // lost one, whose music goes on from where it was once the output is back.
    MidiSynth* m_hooked = nullptr;
    // The rest of a wave taken up again, playing from inside the sound's own samples.
    std::map<int, ChunkPtr> m_takenUp;
    // What each channel playing from a mapping has played; the mixer's effects refer to them.
    std::map<int, PlayedPages> m_playedPages;
    bool m_lost = false;
    // Set by the audio thread once it has found the device dead and told the main thread.
    std::atomic<bool> m_lossTold = false;
    // Asks the main thread to try the lost output again, every little while, until stopped.
    class Ticker {
    public:
        explicit Ticker(std::function<void()> tick);
        ~Ticker();
        Ticker(const Ticker&) = delete;
        Ticker& operator=(const Ticker&) = delete;

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_stop = false;
        std::thread m_thread;
    };
    std::optional<Ticker> m_ticker;
    // Buffers mixed by the audio thread, and what watches them for an output that has stopped.
    std::atomic<std::uint64_t> m_buffersMixed = 0;
    std::optional<Ticker> m_watch;
};

} // namespace sound
