/*
 * Opens the audio output on first need, loads sound files into a cache keyed by path, and releases
 * them with the output. load() calls open() itself, checks the file, then hands it to SDL2_mixer
 * as music or as a chunk according to the device. A failure is reported on stderr and comes back
 * as false or null, so the caller can carry on without the sound. close() undoes a successful
 * open() and also runs from the destructor.
 */
#include "sound/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace sound {

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kSampleRate = 44100;
constexpr int kChunkFrames = 1024;

void report(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "horserace: %s: %s\n", what.c_str(), why.c_str());
}

// libasound prints its own complaints when there is no sound card; the one line of ours
// says it better.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// True means that output is open, not that it can be heard: the dummy driver counts as success, so
// loading goes on as with a sound card.
bool openOutput()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0
        && Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, kChunkFrames) == 0)
        return true;
    report("no audio device", std::string(SDL_GetError()) + "; playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL picks its driver when the audio subsystem starts, so the hint comes between the two
    // attempts. Override priority lets it win over a driver named in the environment.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0
        && Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, kChunkFrames) == 0)
        return true;
    report("no silent audio output either", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// SDL2_mixer takes any bytes for a MIDI file and fails only when it plays them: look for
// the header and the first track chunk first.
std::optional<std::string> midiProblem(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<char, 22> head{};
    in.read(head.data(), head.size());
    if (in.gcount() < static_cast<std::streamsize>(head.size()))
        return "too short to be a MIDI file";
    const std::string_view bytes(head.data(), head.size());
    // The length is given because the header contains zero bytes, which would end a plain literal
    // early. The header takes 14 bytes, so the track's tag sits at 14 to 17.
    if (bytes.substr(0, 8) != std::string_view("MThd\0\0\0\6", 8) || bytes.substr(14, 4) != "MTrk")
        return "not a standard MIDI file";
    return std::nullopt;
}

std::optional<std::string> fileProblem(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return "no such file";
    if (!std::filesystem::is_regular_file(status))
        return "not a regular file";
    // On an error file_size returns the largest value, not 0, so the file passes here and is left
    // to the loader.
    if (std::filesystem::file_size(path, error) == 0)
        return "empty file";
    return std::nullopt;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // With both ends given, texts of different length compare unequal. The casts keep negative
    // chars out of tolower, where they are undefined.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

Device deviceFromType(std::string_view deviceType)
{
    if (equalsIgnoringCase(deviceType, "Sequencer"))
        return Device::Sequencer;
    if (equalsIgnoringCase(deviceType, "waveaudio"))
        return Device::WaveAudio;
    return Device::Unknown;
}

Mixer::~Mixer()
{
    close();
}

bool Mixer::open()
{
    if (m_opened)
        return m_ready;
    // Set before the attempt, so a failed open is not tried again; close() leaves it set, so a
    // closed mixer stays closed.
    m_opened = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&quietAlsa);
    m_ready = openOutput();
    if (m_ready) {
        Mix_Init(MIX_INIT_MID);
        if (std::filesystem::exists(kSoundFont))
            Mix_SetSoundFonts(kSoundFont);
        else
            report(kSoundFont, "no such file; MIDI uses the default soundfont");
    }
    return m_ready;
}

const LoadedSound* Mixer::load(Device device, const std::string& path)
{
    if (!open())
        return nullptr;
    // An entry holding neither chunk nor music is a remembered failure: it gives null again
    // without a second report.
    if (const auto found = m_sounds.find(path); found != m_sounds.end())
        return found->second.chunk || found->second.music ? &found->second : nullptr;

    LoadedSound& sound = m_sounds[path];
    std::optional<std::string> problem = fileProblem(path);
    if (!problem && device == Device::Sequencer)
        problem = midiProblem(path);
    if (!problem && device == Device::Unknown)
        problem = "unknown device type";
    if (!problem) {
        if (device == Device::Sequencer)
            sound.music = Mix_LoadMUS(path.c_str());
        else
            sound.chunk = Mix_LoadWAV(path.c_str());
        if (!sound.music && !sound.chunk)
            problem = Mix_GetError();
    }
    if (problem) {
        report(path, *problem);
        return nullptr;
    }
    return &sound;
}

void Mixer::close()
{
    if (!m_ready)
        return;
    // Playback stops before the sounds are freed, and they are freed while the mixer is still
    // open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, sound] : m_sounds) {
        if (sound.chunk)
            Mix_FreeChunk(sound.chunk);
        if (sound.music)
            Mix_FreeMusic(sound.music);
    }
    m_sounds.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_ready = false;
}

} // namespace sound
