#pragma once

// The one format the audio output is always opened in, and every sound decoded in: SDL
// converts for a device that wants another.

#include <SDL_audio.h>

#include <cstddef>

namespace sound {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr SDL_AudioFormat kSampleFormat = AUDIO_S16SYS;
// A 16-bit stereo frame.
constexpr std::size_t kFrameBytes = 4;
// The frames SDL_mixer mixes at a time.
constexpr int kChunkFrames = 1024;

} // namespace sound
