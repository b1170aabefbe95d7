/*
 * Turns a MIDI file into samples by letting SDL_mixer play it in real time into SDL's disk driver,
 * which writes the mix to a file. The driver is chosen before SDL starts, and the file is read
 * back only after the audio device is closed. An SDL or mixer error comes back as text, with no
 * samples.
 */
#include "MusicPreview.h"

#include "sound/Cues.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <fstream>

namespace soundgen {

namespace {

std::vector<std::int16_t> readSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        // Low byte first, so 0x34 0x12 gives 0x1234. Going through uint8_t keeps a low byte of
        // 0x80 or more from sign-extending over the high one.
        samples[i] = static_cast<std::int16_t>(low | (high << 8));
    }
    return samples;
}

} // namespace

MusicRender renderMusic(const std::string& midiPath, const std::string& rawPath, double seconds, int volume,
                        const std::string& soundFont, int bufferFrames)
{
    MusicRender result;
    // The environment wins over hints in SDL, and test runners set SDL_AUDIODRIVER.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawPath.c_str(), 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        result.error = SDL_GetError();
        return result;
    }
    Mix_SetSoundFonts(soundFont.c_str());
    if ((Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) == 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, bufferFrames) != 0) {
        result.error = Mix_GetError();
        Mix_Quit();
        SDL_Quit();
        return result;
    }
    if (Mix_Music* music = Mix_LoadMUS(midiPath.c_str())) {
        Mix_VolumeMusic(volume);
        if (Mix_PlayMusic(music, 0) == 0) {
            // The deadline is wall-clock time, so 2.5 seconds means 2500 ms of playing.
            const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000.0);
            while (Mix_PlayingMusic() && SDL_GetTicks64() < end)
                SDL_Delay(10);
            Mix_HaltMusic();
        } else {
            result.error = Mix_GetError();
        }
        Mix_FreeMusic(music);
    } else {
        result.error = Mix_GetError();
    }
    // Closing the device also closes the disk driver's file, so readSamples below finds all of the
    // output.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    if (result.error.empty())
        result.samples = readSamples(rawPath);
    return result;
}

} // namespace soundgen
