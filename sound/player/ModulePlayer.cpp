#include "sound/player/ModulePlayer.h"

#include <dlfcn.h>

namespace sound {

ModulePlayer::ModulePlayer(std::string modulePath, PlayerSetup setup)
    : m_modulePath(std::move(modulePath))
    , m_setup(std::move(setup))
{
}

ModulePlayer::~ModulePlayer() = default;

void ModulePlayer::prepare()
{
    if (SoundPlayer* p = player())
        p->prepare();
}

void ModulePlayer::play(Cue cue)
{
    if (SoundPlayer* p = player())
        p->play(cue);
}

void ModulePlayer::stop(Cue cue)
{
    if (SoundPlayer* p = player())
        p->stop(cue);
}

void ModulePlayer::standBy()
{
    if (SoundPlayer* p = player())
        p->standBy();
}

void ModulePlayer::expectNoMore()
{
    if (SoundPlayer* p = player())
        p->expectNoMore();
}

void ModulePlayer::close()
{
    // A module not opened by now never will be.
    m_tried = true;
    if (m_player)
        m_player->close();
}

SoundPlayer* ModulePlayer::player()
{
    if (m_tried)
        return m_player.get();
    m_tried = true;
    // Never unloaded: taking the audio libraries out of the process as it ends gains nothing
    // and leaves whatever they left running pointing at code that is gone.
    void* module = dlopen(m_modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    void* create = module ? dlsym(module, kCreateSoundPlayerSymbol) : nullptr;
    if (!create) {
        m_setup.report(std::string("no sound: ") + dlerror());
        return nullptr;
    }
    m_player.reset(reinterpret_cast<CreateSoundPlayer>(create)(m_setup));
    return m_player.get();
}

} // namespace sound
