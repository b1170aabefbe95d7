#include "sound/sdl/SdlCuePlayer.h"

#include <SDL_mixer.h>

namespace sound {

SdlCuePlayer::SdlCuePlayer(const PlayerSetup& setup)
    : m_mixer(setup.report, setup.toMainThread)
    , m_programFolder(setup.programFolder)
{
}

void SdlCuePlayer::prepare()
{
    for (Cue cue : kAllCues)
        open(cue);
}

const LoadedSound* SdlCuePlayer::open(Cue cue)
{
    return m_mixer.load(setup(cue).device, cueFile(m_programFolder, cue));
}

void SdlCuePlayer::play(Cue cue)
{
    const LoadedSound* sound = open(cue);
    m_opened[static_cast<std::size_t>(cue)] = sound;
    if (!sound)
        return;
    if (setup(cue).device == Device::Sequencer) {
        Mix_VolumeMusic(setup(cue).volume);
        Mix_PlayMusic(sound->music, 0);
    } else {
        Mix_Volume(mixerChannel(cue), setup(cue).volume);
        Mix_PlayChannel(mixerChannel(cue), sound->chunk, 0);
    }
    m_mixer.wake();
}

void SdlCuePlayer::stop(Cue cue)
{
    // Once the mixer has closed, what a play opened is gone with it; a handler that runs on
    // as the program ends may still stop cues.
    if (!m_opened[static_cast<std::size_t>(cue)] || !m_mixer.isOpen())
        return;
    if (setup(cue).device == Device::Sequencer)
        Mix_HaltMusic();
    else
        Mix_HaltChannel(mixerChannel(cue));
    m_mixer.rest();
}

void SdlCuePlayer::close()
{
    m_mixer.close();
    m_opened = {};
}

} // namespace sound
