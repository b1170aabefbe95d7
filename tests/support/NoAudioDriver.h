#pragma once

// Leaves SDL no audio driver that can open an output: SDL_AUDIODRIVER names one that does not
// exist, and PulseAudio, PipeWire and ALSA look for their server or sound card where there is
// none, whatever the machine running the tests has.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testing_support {

inline void withNoAudioDriver()
{
    const std::filesystem::path none
        = std::filesystem::temp_directory_path() / ("horserace-no-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(none);
    // An ALSA configuration that defines no device at all.
    std::ofstream(none / "asound.conf").flush();
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    setenv("PULSE_SERVER", ("unix:" + (none / "pulse").string()).c_str(), 1);
    setenv("PIPEWIRE_REMOTE", (none / "pipewire").c_str(), 1);
    setenv("ALSA_CONFIG_PATH", (none / "asound.conf").c_str(), 1);
}

} // namespace testing_support
