// The sound module's one export: the cue player on SDL2_mixer.

#include "sound/player/SoundModule.h"
#include "sound/sdl/SdlCuePlayer.h"

extern "C" __attribute__((visibility("default"))) sound::SoundPlayer*
horseraceCreateSoundPlayer(const sound::PlayerSetup& setup)
{
    return new sound::SdlCuePlayer(setup);
}
