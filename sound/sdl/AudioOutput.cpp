#include "sound/sdl/AudioOutput.h"

#include "sound/player/StreamEnvironment.h"
#include "sound/sdl/OutputFormat.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace sound {

namespace {

// SDL numbers open audio devices from 1 and opens at most this many.
constexpr SDL_AudioDeviceID kMaxDevices = 16;

// The output whose output is open, for SDL_mixer's callbacks, which take no user data; they
// run on the audio thread, and on the main thread as a sound is halted.
std::atomic<AudioOutput*> g_open = nullptr;

// SDL_mixer keeps the id of the device it opens to itself; it is the one this process is
// playing on.
SDL_AudioDeviceID playingDevice()
{
    for (SDL_AudioDeviceID id = 1; id <= kMaxDevices; ++id) {
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    }
    return 0;
}

// SDL 2's interface over SDL 3 (sdl2-compat, whose releases are numbered from patch level 50
// up) says an open device is playing whatever becomes of it, and SDL 3 keeps an output whose
// server has gone running as a silent stand-in; it tells of the loss as an event, once its
// events are pumped on the thread that started it.
bool overSdl3()
{
    SDL_version linked;
    SDL_GetVersion(&linked);
    return linked.patch >= 50;
}

// Whether SDL 3 has told, since the last look, that a playback device went: `device`, or one
// that no output of this process had open, such as the default one under it.
bool playbackRemoved(SDL_AudioDeviceID device)
{
    SDL_PumpEvents();
    bool removed = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED) > 0)
        removed = removed || (!event.adevice.iscapture && (event.adevice.which == device || event.adevice.which == 0));
    // Nothing else here reads SDL's events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return removed;
}

// libasound prints its own complaints when there is no sound card; the one line of ours
// says it better.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// How far into a wave the output would have played since `since`, in bytes of its frames.
std::size_t bytesPlayedSince(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::time_point now)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    return static_cast<std::size_t>(ms * kSampleRate / 1000) * kFrameBytes;
}

// How often a lost output is tried again, and a running one on PipeWire looked at: a server
// that comes back is heard again well within a second, and an attempt while it is away
// costs the main thread next to nothing.
constexpr auto kRetryEvery = std::chrono::milliseconds(100);
// The looks at a running output on PipeWire that may find no buffer mixed before it counts
// as lost: its first buffer after a wake can take a few buffers' time to be asked for.
constexpr int kStalledLooks = 4;

} // namespace

AudioOutput::AudioOutput(Report report, ToMainThread toMainThread, Names names)
    : m_report(std::move(report))
    , m_toMainThread(std::move(toMainThread))
    , m_names(std::move(names))
{
}

AudioOutput::~AudioOutput()
{
    close();
    m_takenUp.clear();
}

void AudioOutput::quitDriver()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// What the sound server's output shows. SDL 2.26 gives PulseAudio the application and
// stream names of its hints, and PipeWire those and the role; SDL 3 (under sdl2-compat) takes
// the application's name from the general SDL_HINT_APP_NAME alone. The program has put the
// rest into the environment (see setStreamEnvironment).
void AudioOutput::nameStreams() const
{
    if (m_names.stream.empty())
        return;
    SDL_SetHint(SDL_HINT_APP_NAME, m_names.stream.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, m_names.stream.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, m_names.stream.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kPipeWireRole);
}

bool AudioOutput::openMixer()
{
    // Always the one format the sounds are decoded in: SDL converts for a device that wants
    // another.
    return Mix_OpenAudioDevice(kSampleRate, kSampleFormat, kChannels, kChunkFrames, nullptr, 0) == 0;
}

bool AudioOutput::openOutput()
{
    if (!openMixer())
        return false;
    m_outputOpen = true;
    m_resting = false;
    m_limiter.emplace(kSampleRate);
    // Set before the post-mix hook goes in, under the output's lock, which the audio thread
    // takes to call it.
    m_device = playingDevice();
    m_lossTold = false;
    Mix_SetPostMix(postMix, this);
    const char* driver = SDL_GetCurrentAudioDriver();
    m_restByPausing = driver && std::string_view(driver) == "pipewire";
    // SDL's PipeWire output says nothing when its server goes away: the server just stops
    // asking for buffers, so a running output that mixes none is taken for lost. Over SDL 3
    // the main thread looks for SDL's word of a lost device, where there is a device to lose.
    const bool watchStall = m_restByPausing;
    const bool watchEvents = overSdl3() && driver && std::string_view(driver) != "dummy";
    if ((watchStall || watchEvents) && m_toMainThread) {
        m_watch.emplace([this, watchStall, watchEvents, last = std::uint64_t{0}, looks = 0]() mutable {
            if (watchEvents) {
                m_toMainThread([self = std::weak_ptr<AudioOutput*>(m_self)] {
                    const auto output = self.lock();
                    if (output && (*output)->m_outputOpen && playbackRemoved((*output)->m_device))
                        (*output)->tellLost();
                });
            }
            if (!watchStall)
                return;
            const std::uint64_t mixed = m_buffersMixed;
            if (m_resting || mixed != last) {
                last = mixed;
                looks = 0;
            } else if (++looks >= kStalledLooks) {
                tellLost();
            }
        });
    }
    g_open = this;
    Mix_ChannelFinished([](int) { soundEnded(); });
    return true;
}

bool AudioOutput::chooseOutput()
{
    std::string tried;
    // One driver, or SDL's choice for nullptr (the one SDL_AUDIODRIVER names, if any); what
    // it said is added to `tried` if it fails.
    const auto attempt = [&](const char* driver) {
        if (driver)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && openOutput())
            return true;
        const char* name = SDL_GetCurrentAudioDriver();
        if (!name)
            name = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        tried += std::string(tried.empty() ? "" : ", ") + (name ? name : "SDL's default") + " (" + SDL_GetError() + ")";
        quitDriver();
        return false;
    };
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (attempt(nullptr))
        return true;
    for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
        if (tried.find(std::string(driver) + " (") == std::string::npos && attempt(driver))
            return true;
    }
    if (!m_silent) {
        report("no audio device", "tried " + tried + "; playing silently");
        m_silent = true;
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && openOutput())
        return true;
    report("no silent audio output either", SDL_GetError());
    quitDriver();
    return false;
}

bool AudioOutput::open()
{
    return mix([this] { return openOnce(); });
}

void AudioOutput::setUp()
{
    if (m_setUp)
        return;
    m_setUp = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&quietAlsa);
    nameStreams();
}

bool AudioOutput::openOnce()
{
    // Inside withOutputHeld, an output that closed there is still SDL_mixer's until released.
    if (m_closeWaits || m_finished)
        return false;
    if (m_outputOpen)
        return true;
    setUp();
    closeDecoding();
    finishClosing();
    // The driver that worked last time, else the search again (a sound server that went
    // away, say).
    if (!m_driver.empty()) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, m_driver.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && openOutput())
            return true;
        quitDriver();
    }
    if (!chooseOutput()) {
        // Not even SDL's silent output opens: the cues stay silent.
        m_finished = true;
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    return true;
}

bool AudioOutput::readyToDecode()
{
    return mix([this] { return openDecoding(); });
}

bool AudioOutput::openDecoding()
{
    // A lost output is tried again on its own clock, which a decoding output would be in the
    // way of.
    if (m_finished || m_closeWaits || m_lost)
        return false;
    if (m_outputOpen || m_decoding)
        return true;
    setUp();
    // SDL's silent driver: nothing on the sound server, and no audio thread of SDL's that
    // could ever be heard; SDL_mixer decodes into the format it is opened with, the output's.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !openMixer()) {
        report("cannot decode the sounds", SDL_GetError());
        quitDriver();
        return false;
    }
    m_decoding = true;
    return true;
}

void AudioOutput::closeDecoding()
{
    if (!m_decoding)
        return;
    startClosing();
    m_decoding = false;
}

// SDL_mixer calls this on its audio thread when a sound ends by itself or fades out, and
// on the main thread when one is halted; the output can rest once the main thread finds
// nothing else sounding.
void AudioOutput::soundEnded()
{
    AudioOutput* const output = g_open;
    if (!output || !output->m_toMainThread)
        return;
    output->m_toMainThread([self = std::weak_ptr<AudioOutput*>(output->m_self)] {
        if (const auto output = self.lock())
            (*output)->rest();
    });
}

// The mixer's last step on every buffer it outputs, on the audio thread. SDL goes on calling
// it at the output's pace when the device has died (its sound server gone): SDL 2 then
// reports the device stopped, and the main thread is told once.
void AudioOutput::postMix(void* data, Uint8* stream, int length)
{
    auto* const output = static_cast<AudioOutput*>(data);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    output->m_limiter->process({samples, length / sizeof(std::int16_t)}, 2);
    ++output->m_buffersMixed;
    if (output->m_device != 0 && SDL_GetAudioDeviceStatus(output->m_device) == SDL_AUDIO_STOPPED)
        output->tellLost();
}

void AudioOutput::tellLost()
{
    if (!m_toMainThread || m_lossTold.exchange(true))
        return;
    m_toMainThread([self = std::weak_ptr<AudioOutput*>(m_self)] {
        if (const auto output = self.lock())
            (*output)->outputLost();
    });
}

AudioOutput::Ticker::Ticker(std::function<void()> tick)
    : m_thread([this, tick = std::move(tick)] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kRetryEvery, [this] { return m_stop; }))
            tick();
    })
{
}

AudioOutput::Ticker::~Ticker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void AudioOutput::outputLost()
{
    if (!m_outputOpen || m_lost || m_holds > 0)
        return;
    // What still sounds is taken up again once the output is back; what has ended is not.
    mix([this] {
        std::erase_if(m_playing, [](const auto& playing) { return !Mix_Playing(playing.first); });
        if (!musicPlaying())
            m_music.reset();
        // The music is left where it was, to go on from there.
        Mix_HookMusic(nullptr, nullptr);
        m_hooked = nullptr;
    });
    closeOutput();
    m_lost = true;
    m_ticker.emplace([self = std::weak_ptr<AudioOutput*>(m_self), toMainThread = m_toMainThread] {
        toMainThread([self] {
            if (const auto output = self.lock())
                (*output)->retryLost();
        });
    });
}

void AudioOutput::retryLost()
{
    if (!m_lost)
        return;
    const auto now = Clock::now();
    std::erase_if(m_playing, [now](const auto& playing) {
        const Playing& p = playing.second;
        return p.chunk && bytesPlayedSince(p.since, now) >= p.chunk->alen;
    });
    if (m_playing.empty() && !m_music && !m_expectingMore) {
        // Nothing to take up, and nothing more in this race: the next opening searches anew.
        endLoss();
        return;
    }
    mix([this] {
        if (!m_driver.empty())
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, m_driver.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !openOutput()) {
            quitDriver();
            return;
        }
        endLoss();
        takeUp();
    });
}

void AudioOutput::endLoss()
{
    m_ticker.reset();
    m_lost = false;
}

void AudioOutput::takeUp()
{
    const auto now = Clock::now();
    for (const auto& [channel, playing] : m_playing) {
        const std::size_t skip = bytesPlayedSince(playing.since, now);
        if (!playing.chunk || skip >= playing.chunk->alen)
            continue;
        ChunkPtr remainder(
            Mix_QuickLoad_RAW(playing.chunk->abuf + skip, static_cast<Uint32>(playing.chunk->alen - skip)));
        if (!remainder)
            continue;
        Mix_Volume(channel, playing.volume);
        Mix_PlayChannel(channel, remainder.get(), 0);
        m_takenUp[channel] = std::move(remainder);
    }
    if (m_music) {
        // Rendered unheard up to where it would be by now, so what follows is what would
        // have sounded.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_music->since).count();
        m_music->music->windOn(static_cast<std::uint64_t>(ms) * kSampleRate / 1000);
        if (m_music->music->playing())
            hookMusic(m_music->music);
        else
            m_music.reset();
    }
    rest();
}

void AudioOutput::playChunk(int channel, Mix_Chunk* chunk, int volume, bool fromMapping)
{
    m_playing[channel] = {chunk, nullptr, volume, Clock::now()};
    if (m_lost || !open())
        return;
    mix([&] {
        Mix_Volume(channel, volume);
        holdWhile([&] {
            if (Mix_PlayChannel(channel, chunk, 0) == channel && fromMapping)
                m_playedPages[channel].follow(channel, chunk);
        });
        // A rest taken up before is no longer on the channel.
        m_takenUp.erase(channel);
    });
}

void AudioOutput::playMusic(MidiSynth* music, int volume)
{
    m_music = Playing{nullptr, music, volume, Clock::now()};
    // While the output is lost the music starts unheard, to be wound on once it is back.
    music->start(volume);
    if (m_lost || !open())
        return;
    mix([&] { hookMusic(music); });
}

void AudioOutput::hookMusic(MidiSynth* music)
{
    music->onEnd([] { soundEnded(); });
    m_hooked = music;
    Mix_HookMusic(&MidiSynth::mix, music);
}

void AudioOutput::fadeOutMusic(int ms)
{
    mix([&] {
        if (m_hooked)
            m_hooked->fadeOut(ms);
    });
}

void AudioOutput::dropMusic(MidiSynth* music)
{
    if (m_music && m_music->music == music)
        m_music.reset();
    if (m_hooked != music)
        return;
    mix([this] {
        Mix_HookMusic(nullptr, nullptr);
        m_hooked->halt();
        m_hooked = nullptr;
    });
}

bool AudioOutput::musicPlaying() const
{
    return m_hooked && m_hooked->playing();
}

void AudioOutput::forget(int channel)
{
    m_playing.erase(channel);
}

void AudioOutput::forgetMusic()
{
    // Music left where it was by a lost output is not to go on.
    if (m_music && m_music->music != m_hooked)
        m_music->music->halt();
    m_music.reset();
}

void AudioOutput::withOutputHeld(const std::function<void()>& what)
{
    mix([&] { holdWhile(what); });
    if (m_holds > 0)
        return;
    if (m_closeWaits) {
        m_closeWaits = false;
        startClosing();
    }
    if (m_closeForGood) {
        m_closeForGood = false;
        close();
    }
}

void AudioOutput::holdWhile(const std::function<void()>& what)
{
    // The device's lock is SDL's recursive one: SDL_mixer's own calls take it again. `what`
    // may close the output, which forgets the device: the one locked is kept here.
    const SDL_AudioDeviceID device = m_device;
    SDL_LockAudioDevice(device);
    ++m_holds;
    what();
    --m_holds;
    SDL_UnlockAudioDevice(device);
}

void AudioOutput::wake()
{
    if (!m_resting)
        return;
    if (m_restByPausing)
        SDL_PauseAudioDevice(m_device, 0);
    else
        SDL_UnlockAudioDevice(m_device);
    m_resting = false;
}

void AudioOutput::expectMore(bool more)
{
    m_expectingMore = more;
}

void AudioOutput::rest()
{
    closeDecoding();
    if (!m_outputOpen || mix([this] { return Mix_Playing(-1) > 0 || musicPlaying(); }))
        return;
    if (!m_expectingMore) {
        closeOutput();
        return;
    }
    hold();
}

void AudioOutput::standBy()
{
    if (open() && mix([this] { return Mix_Playing(-1) == 0 && !musicPlaying(); }))
        hold();
}

void AudioOutput::hold()
{
    if (m_resting || m_device == 0)
        return;
    // The audio thread finishes the buffer it is mixing, with the last sound's tail, and
    // then waits at the next one. SDL's PipeWire driver mixes on PipeWire's own thread,
    // which must not wait; and SDL 2.26 closes that output while its thread may still be
    // waiting for the lock, which then never returns. Paused, that thread plays silence
    // without calling the mixer.
    if (m_restByPausing)
        SDL_PauseAudioDevice(m_device, 1);
    else
        SDL_LockAudioDevice(m_device);
    m_resting = true;
}

// The sounds stay decoded; SDL's audio driver goes once the output has closed.
void AudioOutput::closeOutput()
{
    if (m_outputOpen)
        mix([this] { stopOutput(); });
}

void AudioOutput::stopOutput()
{
    m_watch.reset();
    Mix_ChannelFinished(nullptr);
    g_open = nullptr;
    // Closing waits for the audio thread, which must not be left waiting on the lock.
    wake();
    Mix_HaltChannel(-1);
    Mix_HookMusic(nullptr, nullptr);
    if (m_hooked)
        m_hooked->halt();
    m_hooked = nullptr;
    m_takenUp.clear();
    // Taken out under the output's lock: the audio thread is done with the limiter.
    Mix_SetPostMix(nullptr, nullptr);
    m_limiter.reset();
    m_device = 0;
    m_outputOpen = false;
    // SDL's close waits for the audio thread, which waits for a lock held by withOutputHeld.
    if (m_holds > 0)
        m_closeWaits = true;
    else
        startClosing();
}

void AudioOutput::startClosing()
{
    // SDL's close waits while its audio thread lets two buffers drain: some 50 ms on most
    // drivers, and on PulseAudio with a quiet sink up to two seconds, while its thread waits
    // for the server's next request. The main thread goes on meanwhile; every use of
    // SDL_mixer goes through mix(), which waits for it. Once closed, the driver is quit on the
    // main thread, as SDL wants: its connection to the sound server goes with it.
    const unsigned closing = ++m_closings;
    // SDL's silent driver, which decoded the sounds, holds nothing: it goes with the next
    // opening.
    ToMainThread toMainThread = m_decoding ? ToMainThread{} : m_toMainThread;
    m_closing
        = std::thread([self = std::weak_ptr<AudioOutput*>(m_self), toMainThread = std::move(toMainThread), closing] {
              Mix_CloseAudio();
              if (toMainThread) {
                  toMainThread([self, closing] {
                      // A close that has been waited for already, and perhaps followed by an
                      // opening, is not this one.
                      if (const auto output = self.lock(); output && (*output)->m_closings == closing)
                          (*output)->finishClosing();
                  });
              }
          });
}

void AudioOutput::finishClosing()
{
    if (!m_closing.joinable())
        return;
    m_closing.join();
    quitDriver();
}

void AudioOutput::close()
{
    finishClosing();
    endLoss();
    m_playing.clear();
    m_music.reset();
    m_finished = true;
    closeDecoding();
    closeOutput();
    // SDL's close waits for the audio thread, which waits while the output is held.
    if (m_holds > 0) {
        m_closeForGood = true;
        return;
    }
    finishClosing();
}

} // namespace sound
