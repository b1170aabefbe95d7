/*
 * Turns command names into calls on a shared mixer, for one channel and volume. Open keeps a
 * pointer to the sound the mixer finds, and play and stop work from it; without one, both do
 * nothing.
 */
#include "sound/SdlMixerControl.h"

#include <SDL_mixer.h>

#include <cstdio>

namespace sound {

SdlMixerControl::SdlMixerControl(Mixer& mixer, int channel, int volume)
    : m_mixer(mixer)
    , m_channel(channel)
    , m_volume(volume)
{
}

void SdlMixerControl::command(std::string_view command)
{
    if (equalsIgnoringCase(command, "open"))
        open();
    else if (equalsIgnoringCase(command, "play"))
        play();
    else if (equalsIgnoringCase(command, "stop"))
        stop();
    else
        std::fprintf(stderr, "horserace: unknown sound command \"%.*s\"\n",
                     static_cast<int>(command.size()), command.data());
}

void SdlMixerControl::preload(std::string_view deviceType, std::string_view fileName)
{
    m_mixer.load(deviceFromType(deviceType), std::string(fileName));
}

void SdlMixerControl::open()
{
    // A failed load puts nullptr over any earlier sound, so a later play stays silent.
    m_open = m_mixer.load(m_device, m_fileName);
    // Kept with the sound: a device type set after Open must not make play read the wrong member
    // of it.
    m_openDevice = m_device;
}

void SdlMixerControl::play()
{
    // Once the mixer has closed, what Open found is gone with it; a handler that runs on
    // as the program ends may still send commands.
    if (!m_open || !m_mixer.isOpen())
        return;
    if (m_openDevice == Device::Sequencer) {
        // This volume belongs to the one music stream, not to this control, so each start sets it
        // again.
        Mix_VolumeMusic(m_volume);
        Mix_PlayMusic(m_open->music, 0);
    } else {
        Mix_Volume(m_channel, m_volume);
        Mix_PlayChannel(m_channel, m_open->chunk, 0);
    }
}

void SdlMixerControl::stop()
{
    if (!m_open || !m_mixer.isOpen())
        return;
    if (m_openDevice == Device::Sequencer)
        Mix_HaltMusic();
    else
        Mix_HaltChannel(m_channel);
}

} // namespace sound
