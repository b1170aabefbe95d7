#include "FuzzSupport.h"

#include "sound/sdl/SdlCuePlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fuzzing {

namespace {

namespace fs = std::filesystem;

std::atomic<int> g_mixedBuffers{0};

void countBuffer(int, void*, int, void*)
{
    ++g_mixedBuffers;
}

void noLog(void*, int, SDL_LogPriority, const char*) {}

} // namespace

const std::string& programFolder()
{
    // In TMPDIR (scripts/fuzz gives one in memory); removed with everything in it when the
    // process ends.
    static const struct Folder {
        Folder()
        {
            path = (fs::temp_directory_path() / ("horserace-fuzz-" + std::to_string(::getpid()))).string();
            fs::create_directories(fs::path(path) / "SE");
            // The fanfare is played with the game's own soundfont, found beside it.
            fs::copy_file(sound::soundFontFile(HORSERACE_RUNTIME_DIR), sound::soundFontFile(path));
        }
        ~Folder() { fs::remove_all(path); }
        std::string path;
    } folder;
    return folder.path;
}

std::string writeCueFile(sound::Cue cue, const std::uint8_t* data, std::size_t size)
{
    const std::string path = sound::cueFile(programFolder(), cue);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void holdSilentFastOutput()
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SDL_LogSetOutputFunction(noLog, nullptr);
    // SDL_mixer counts its openings and closes the device at the last close only; SDL
    // counts the audio subsystem's too.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "fuzz: no audio output: %s\n", SDL_GetError());
        std::abort();
    }
    Mix_RegisterEffect(MIX_CHANNEL_POST, countBuffer, nullptr, nullptr);
}

void playCue(sound::Cue cue, const std::uint8_t* data, std::size_t size)
{
    writeCueFile(cue, data, size);
    sound::SdlCuePlayer player({programFolder(), [](std::string_view) {}});
    player.prepare();
    const int before = g_mixedBuffers;
    player.play(cue);
    const bool sounding = player.sounding(cue);
    // A MIDI file is parsed as it starts to play, on the audio thread: wait for a few
    // buffers, or for a stuck audio thread no longer than a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (sounding && g_mixedBuffers < before + 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    player.stop(cue);
    player.close();
}

} // namespace fuzzing
