#include "sound/sdl/Mixer.h"

#include "sound/sdl/FileChecks.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace sound {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChunkFrames = 1024;
// SDL numbers open audio devices from 1 and opens at most this many.
constexpr SDL_AudioDeviceID kMaxDevices = 16;

// The mixer whose output is open, for SDL_mixer's callbacks, which take no user data.
Mixer* g_open = nullptr;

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

// libasound prints its own complaints when there is no sound card; the one line of ours
// says it better.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The mixer's last step on every buffer it outputs.
void limitMix(void* limiter, Uint8* stream, int length)
{
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    static_cast<PeakLimiter*>(limiter)->process({samples, length / sizeof(std::int16_t)}, 2);
}

// FluidSynth loads a soundfont in OpenMP threads, one per core, whose waiting spins every
// core at full speed for as long as the load takes; one thread loads this soundfont as
// fast at a third of the CPU time. The OpenMP runtime is already in the process (Qt's hash
// library brings it), so its environment setting would come too late: ask it directly.
void limitOpenMp()
{
    using SetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

struct SoundData {
    std::size_t offset;
    std::size_t length;
};

// Where the samples of a PCM WAV file lie, if the output can mix them as they are: 16-bit,
// with the output's rate and channels; a truncated file has what is there.
std::optional<SoundData> mixableAsIs(std::string_view b)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16LSB || b.size() < 12
        || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
        return std::nullopt;
    bool matches = false;
    for (std::size_t at = 12; b.size() - at >= 8;) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t length = littleEndian32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (length < 16 || b.size() - body < 16)
                return std::nullopt;
            matches = littleEndian16(b, body) == 1
                && littleEndian16(b, body + 2) == static_cast<std::uint32_t>(channels)
                && littleEndian32(b, body + 4) == static_cast<std::uint32_t>(frequency)
                && littleEndian16(b, body + 14) == 16;
        } else if (id == "data") {
            if (!matches)
                return std::nullopt;
            const std::size_t frame = 2 * static_cast<std::size_t>(channels);
            std::size_t present = std::min<std::size_t>(length, b.size() - body);
            present -= present % frame;
            return SoundData{body, present};
        }
        if (length > b.size() - body)
            return std::nullopt;
        at = body + length + (length & 1);
        if (at > b.size())
            return std::nullopt;
    }
    return std::nullopt;
}

// The file mapped and its samples made a chunk that plays from the mapping, if the output
// can mix them as they are; otherwise nothing, and the sound is left as it was. The mapping
// is private and writable so that nothing the mixer might do reaches the file.
void playFromMapping(const std::string& path, LoadedSound& sound)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    using FileStatus = struct stat;
    FileStatus status{};
    void* mapping = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        mapping = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        return;
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto data = mixableAsIs({static_cast<const char*>(mapping), size});
    if (data && data->length > 0 && data->length <= UINT32_MAX) {
        sound.chunk.reset(
            Mix_QuickLoad_RAW(static_cast<Uint8*>(mapping) + data->offset, static_cast<Uint32>(data->length)));
        if (sound.chunk) {
            sound.mapping = {mapping, Unmap{size}};
            return;
        }
    }
    ::munmap(mapping, size);
}

// The WAV file from memory, its data chunk's length set to the sound there is: SDL would
// allocate the whole length promised, gigabytes where a damaged header says so.
Mix_Chunk* loadTruncatedWav(const std::string& path, const WavTruncation& truncation)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < truncation.lengthAt + 4 || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        Mix_SetError("cannot read the file whole");
        return nullptr;
    }
    for (std::size_t i = 0; i < 4; ++i)
        bytes[truncation.lengthAt + i] = static_cast<char>(truncation.present >> (8 * i));
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}

} // namespace

void Unmap::operator()(void* mapping) const
{
    ::munmap(mapping, size);
}

Mixer::Mixer(Report report, ToMainThread toMainThread, Names names)
    : m_report(std::move(report))
    , m_toMainThread(std::move(toMainThread))
    , m_names(std::move(names))
{
}

Mixer::~Mixer()
{
    close();
}

// What the sound server's mixer shows. SDL 2.26 gives PulseAudio the application and
// stream names of its hints, and PipeWire those and the role; the rest goes into the
// properties libpulse and libpipewire read from the environment for every stream.
void Mixer::nameStreams() const
{
    if (m_names.stream.empty())
        return;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, m_names.stream.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, m_names.stream.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
    setenv("PULSE_PROP_OVERRIDE_media.role", "game", 1);
    if (!m_names.iconName.empty()) {
        setenv("PULSE_PROP_OVERRIDE_application.icon_name", m_names.iconName.c_str(), 1);
        const std::string props = "{ application.icon-name = \"" + m_names.iconName + "\" media.role = \"game\" }";
        setenv("PIPEWIRE_PROPS", props.c_str(), 1);
    }
}

bool Mixer::openOutput()
{
    // Always the one format the sounds were decoded in: SDL converts for a device that
    // wants another.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 2, kChunkFrames, nullptr, 0) != 0)
        return false;
    m_outputOpen = true;
    m_resting = false;
    m_limiter.emplace(kSampleRate);
    Mix_SetPostMix(limitMix, &*m_limiter);
    m_device = playingDevice();
    const char* driver = SDL_GetCurrentAudioDriver();
    m_restByPausing = driver && std::string_view(driver) == "pipewire";
    g_open = this;
    Mix_ChannelFinished([](int) { soundEnded(); });
    Mix_HookMusicFinished([] { soundEnded(); });
    return true;
}

bool Mixer::chooseOutput()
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
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool Mixer::open()
{
    finishClosing();
    if (m_opened) {
        // The driver that worked last time, else the search again (a sound server that went
        // away, say).
        if (m_ready && !m_outputOpen && !openOutput()) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_ready = chooseOutput();
        }
        return m_ready;
    }
    m_opened = true;
    limitOpenMp();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&quietAlsa);
    nameStreams();
    m_ready = chooseOutput();
    if (m_ready)
        Mix_Init(MIX_INIT_MID);
    return m_ready;
}

// SDL_mixer calls this on its audio thread when a sound ends by itself or fades out, and
// on the main thread when one is halted; the output can rest once the main thread finds
// nothing else sounding.
void Mixer::soundEnded()
{
    if (!g_open->m_toMainThread)
        return;
    g_open->m_toMainThread([self = std::weak_ptr<Mixer*>(g_open->m_self)] {
        if (const auto mixer = self.lock())
            (*mixer)->rest();
    });
}

void Mixer::withOutputHeld(const std::function<void()>& what)
{
    // The device's lock is SDL's recursive one: SDL_mixer's own calls take it again.
    SDL_LockAudioDevice(m_device);
    what();
    SDL_UnlockAudioDevice(m_device);
}

void Mixer::wake()
{
    if (!m_resting)
        return;
    if (m_restByPausing)
        SDL_PauseAudioDevice(m_device, 0);
    else
        SDL_UnlockAudioDevice(m_device);
    m_resting = false;
}

void Mixer::expectMore(bool more)
{
    m_expectingMore = more;
}

void Mixer::rest()
{
    if (!m_outputOpen || Mix_Playing(-1) > 0 || Mix_PlayingMusic())
        return;
    if (!m_expectingMore) {
        closeOutput();
        return;
    }
    hold();
}

void Mixer::standBy()
{
    if (open() && Mix_Playing(-1) == 0 && !Mix_PlayingMusic())
        hold();
}

void Mixer::hold()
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

// The sounds stay decoded; SDL's audio driver stays loaded for the next opening.
void Mixer::closeOutput()
{
    if (!m_outputOpen)
        return;
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    g_open = nullptr;
    // Closing waits for the audio thread, which must not be left waiting on the lock.
    wake();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Taken out under the output's lock: the audio thread is done with the limiter.
    Mix_SetPostMix(nullptr, nullptr);
    m_limiter.reset();
    m_device = 0;
    m_outputOpen = false;
    // SDL's close waits while its audio thread lets two buffers drain: some 50 ms on most
    // drivers, and on PulseAudio with a quiet sink up to two seconds, while its thread waits
    // for the server's next request. The main thread goes on meanwhile; nothing touches
    // SDL_mixer again before finishClosing.
    m_closing = std::thread([] { Mix_CloseAudio(); });
}

void Mixer::finishClosing()
{
    if (m_closing.joinable())
        m_closing.join();
}

const LoadedSound* Mixer::load(Device device, const std::string& path)
{
    if (!open())
        return nullptr;
    if (const auto found = m_sounds.find(path); found != m_sounds.end())
        return found->second.chunk || found->second.music ? &found->second : nullptr;

    LoadedSound& sound = m_sounds[path];
    std::optional<std::string> problem = fileProblem(path);
    if (!problem)
        problem = device == Device::Midi ? midiProblem(path) : wavProblem(path);
    if (!problem && device == Device::Midi) {
        // The synthesiser has no instruments but the soundfont's, and every MIDI load reads
        // it afresh.
        const std::string font = soundFontBeside(path);
        if (const auto fontProblem = fileProblem(font)) {
            report(font, *fontProblem + "; the music stays silent");
            return nullptr;
        }
        Mix_SetSoundFonts(font.c_str());
    }
    const std::optional<WavTruncation> truncation
        = !problem && device == Device::Wave ? wavTruncation(path) : std::nullopt;
    if (!problem) {
        if (device == Device::Midi) {
            sound.music.reset(Mix_LoadMUS(path.c_str()));
        } else {
            playFromMapping(path, sound);
            if (!sound.chunk)
                sound.chunk.reset(truncation ? loadTruncatedWav(path, *truncation) : Mix_LoadWAV(path.c_str()));
        }
        if (!sound.music && !sound.chunk)
            problem = Mix_GetError();
    }
    if (problem) {
        report(path, *problem);
        return nullptr;
    }
    if (truncation)
        report(path, truncation->words());
    return &sound;
}

void Mixer::close()
{
    finishClosing();
    if (!m_ready)
        return;
    closeOutput();
    finishClosing();
    m_sounds.clear();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_ready = false;
}

} // namespace sound
