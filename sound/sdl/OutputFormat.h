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
// The frames SDL_mixer mixes at a time. A sound that starts waits for the next buffer, and
// an output just opened may have a buffer of silence queued ahead of it: with half of
// SDL_mixer's usual 1024 the fanfare reaches a PipeWire sink within the 30 ms a press of
// Start is heard in, and the gate's bang comes with the gate.
constexpr int kChunkFrames = 512;

} // namespace sound
