/*
 * Puts local channels in front of a sound module that is loaded on demand. Commands, preloads and
 * load() all go through system(), which tries the library once and keeps the outcome, null
 * included. Settings stay in the local channel, and each command first copies them to the real
 * one.
 */
#include "sound/ModuleSound.h"

#include <dlfcn.h>

#include <cstdio>

namespace sound {

ModuleSound::ModuleSound(std::string modulePath)
    : m_modulePath(std::move(modulePath))
{
    for (int i = 0; i < kCueCount; ++i)
        m_channels[static_cast<std::size_t>(i)] = std::make_unique<Channel>(*this, i);
}

ModuleSound::~ModuleSound()
{
    // The system's destructor is code inside the module, so it must run before dlclose; left to
    // member destruction, it would run after the unloading.
    m_system.reset();
    if (m_module)
        dlclose(m_module);
}

void ModuleSound::load()
{
    system();
}

std::array<MultimediaControl*, kCueCount> ModuleSound::channels()
{
    std::array<MultimediaControl*, kCueCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = m_channels[i].get();
    return all;
}

void ModuleSound::preload(int index, std::string_view deviceType, std::string_view fileName)
{
    if (SoundSystem* s = system())
        s->preload(index, deviceType, fileName);
}

void ModuleSound::close()
{
    // Reads the member instead of calling system(), so closing never loads the module.
    if (m_system)
        m_system->close();
}

SoundSystem* ModuleSound::system()
{
    if (m_tried)
        return m_system.get();
    // Set before the attempt, so a failed load is neither repeated nor reported again.
    m_tried = true;
    m_module = dlopen(m_modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* create = m_module ? dlsym(m_module, kCreateSoundSystemSymbol) : nullptr;
    if (!create) {
        std::fprintf(stderr, "horserace: no sound: %s\n", dlerror());
        return nullptr;
    }
    std::array<int, kCueCount> volumes{};
    for (std::size_t i = 0; i < volumes.size(); ++i)
        volumes[i] = kCues[i].volume;
    m_system.reset(reinterpret_cast<CreateSoundSystem>(create)(volumes.data(), kCueCount));
    return m_system.get();
}

void ModuleSound::Channel::command(std::string_view command)
{
    SoundSystem* s = m_owner.system();
    if (!s)
        return;
    MultimediaControl& real = s->channel(m_index);
    real.setDeviceType(m_deviceType);
    real.setFileName(m_fileName);
    real.setWait(m_wait);
    real.setShareable(m_shareable);
    real.command(command);
}

} // namespace sound
