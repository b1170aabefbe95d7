#pragma once

// The game's channels, backed by the sound module once it is loaded. Until then each
// channel keeps what it is told; the first command, or load(), brings the module in. A
// module that cannot be loaded is reported once, and the game plays on silently.

#include "sound/SoundSystem.h"

#include <array>
#include <memory>
#include <string>

namespace sound {

class ModuleSound {
public:
    // Channel i plays at the volume of cue i.
    explicit ModuleSound(std::string modulePath);
    ~ModuleSound();
    ModuleSound(const ModuleSound&) = delete;
    ModuleSound& operator=(const ModuleSound&) = delete;

    // Loads the module now, if it has not been.
    void load();

    std::array<MultimediaControl*, kCueCount> channels();
    void preload(int index, std::string_view deviceType, std::string_view fileName);
    void close();

private:
    class Channel final : public MultimediaControl {
    public:
        Channel(ModuleSound& owner, int index) : m_owner(owner), m_index(index) {}

        void setDeviceType(std::string_view v) override { m_deviceType = v; }
        void setFileName(std::string_view v) override { m_fileName = v; }
        void setWait(bool v) override { m_wait = v; }
        void setShareable(bool v) override { m_shareable = v; }
        void command(std::string_view command) override;

    private:
        ModuleSound& m_owner;
        int m_index;
        std::string m_deviceType;
        std::string m_fileName;
        bool m_wait = true;
        bool m_shareable = false;
    };

    SoundSystem* system();

    std::string m_modulePath;
    std::array<std::unique_ptr<Channel>, kCueCount> m_channels;
    bool m_tried = false;
    void* m_module = nullptr;
    std::unique_ptr<SoundSystem> m_system;
};

} // namespace sound
