// The sound module: the game's channels on SDL2_mixer, created through one exported C
// function.

#include "sound/Mixer.h"
#include "sound/SdlMixerControl.h"
#include "sound/SoundSystem.h"

#include <memory>
#include <vector>

namespace sound {

namespace {

class SdlSoundSystem final : public SoundSystem {
public:
    SdlSoundSystem(const int* volumes, int count)
    {
        // Control i plays on mixer channel i, which no other control uses.
        for (int i = 0; i < count; ++i)
            m_channels.push_back(std::make_unique<SdlMixerControl>(m_mixer, i, volumes[i]));
    }

    MultimediaControl& channel(int index) override { return *m_channels.at(static_cast<std::size_t>(index)); }

    void preload(int index, std::string_view deviceType, std::string_view fileName) override
    {
        m_channels.at(static_cast<std::size_t>(index))->preload(deviceType, fileName);
    }

    void close() override { m_mixer.close(); }

private:
    // Declared first, so it closes after the channels are gone.
    Mixer m_mixer;
    std::vector<std::unique_ptr<SdlMixerControl>> m_channels;
};

} // namespace

} // namespace sound

extern "C" __attribute__((visibility("default"))) sound::SoundSystem* horseraceCreateSoundSystem(const int* volumes,
                                                                                                   int count)
{
    return new sound::SdlSoundSystem(volumes, count);
}
