#pragma once

// The game's four sound channels as one unit, so that the audio engine can live in a module
// of its own: the program loads it only after its first frame is on screen, and starts as
// fast as a program without sound.

#include "sound/Cues.h"
#include "sound/MultimediaControl.h"

#include <string_view>

namespace sound {

class SoundSystem {
public:
    virtual ~SoundSystem() = default;

    // The channel of MMControl n is index n - 1.
    virtual MultimediaControl& channel(int index) = 0;
    // Decodes a channel's file ahead of its first Open.
    virtual void preload(int index, std::string_view deviceType, std::string_view fileName) = 0;
    // Silences everything and closes the output.
    virtual void close() = 0;
};

// What the sound module exports: a new system whose channel i plays at volumes[i].
using CreateSoundSystem = SoundSystem* (*)(const int* volumes, int count);
constexpr const char* kCreateSoundSystemSymbol = "horseraceCreateSoundSystem";
constexpr const char* kSoundModuleName = "libhorserace_sound.so";

} // namespace sound
