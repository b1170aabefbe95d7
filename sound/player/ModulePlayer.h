#pragma once

// The program's player: forwards every call to the sound module's player, opening the
// module on first use. A module that cannot be opened is reported once, and the game plays
// on silently.

#include "sound/player/SoundModule.h"

#include <memory>
#include <string>

namespace sound {

class ModulePlayer final : public SoundPlayer {
public:
    ModulePlayer(std::string modulePath, PlayerSetup setup);
    ~ModulePlayer() override;
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    void prepare() override;
    void play(Cue cue) override;
    void stop(Cue cue) override;
    void standBy() override;
    void expectNoMore() override;
    void close() override;

private:
    // The module's player, opened on first use; nullptr without one.
    SoundPlayer* player();

    std::string m_modulePath;
    PlayerSetup m_setup;
    bool m_tried = false;
    std::unique_ptr<SoundPlayer> m_player;
};

} // namespace sound
