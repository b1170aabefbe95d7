#pragma once

// The sound engine lives in a module of its own, which the program opens only after its
// first frame is on screen: the audio libraries then cost the start-up nothing. The module
// exports one function, which creates its player.

#include "sound/player/SoundPlayer.h"

namespace sound {

using CreateSoundPlayer = SoundPlayer* (*)(const PlayerSetup& setup);
constexpr const char* kCreateSoundPlayerSymbol = "horseraceCreateSoundPlayer";
constexpr const char* kSoundModuleName = "libhorserace_sound.so";

} // namespace sound
