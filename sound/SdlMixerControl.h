#pragma once

// A multimedia control on SDL2_mixer: "Sequencer" plays on the mixer's music stream,
// "waveaudio" on the mixer channel that belongs to this control alone, so stopping one
// cue never cuts another.

#include "sound/Mixer.h"
#include "sound/MultimediaControl.h"

#include <string>

namespace sound {

class SdlMixerControl final : public MultimediaControl {
public:
    SdlMixerControl(Mixer& mixer, int channel, int volume);

    void setDeviceType(std::string_view deviceType) override { m_device = deviceFromType(deviceType); }
    void setFileName(std::string_view fileName) override { m_fileName = fileName; }
    void setWait(bool) override {}
    void setShareable(bool) override {}
    void command(std::string_view command) override;

    // Decodes the file ahead of its first Open.
    void preload(std::string_view deviceType, std::string_view fileName);

private:
    void open();
    void play();
    void stop();

    Mixer& m_mixer;
    int m_channel;
    int m_volume;
    Device m_device = Device::Unknown;
    std::string m_fileName;
    // What Open found; nullptr while closed or when the file cannot be played.
    const LoadedSound* m_open = nullptr;
    Device m_openDevice = Device::Unknown;
};

} // namespace sound
