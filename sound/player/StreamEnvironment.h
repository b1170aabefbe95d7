#pragma once

// What a sound server's mixer shows of the game's stream besides its name: the game's icon
// and the stream's role, which libpulse and libpipewire read from the environment for every
// stream they make. Each server names roles its own way: PulseAudio's are lowercase,
// PipeWire's capitalised (pipewire-pulse turns PulseAudio's "game" into "Game" itself).

#include <string_view>

namespace sound {

inline constexpr const char* kPulseAudioRole = "game";
inline constexpr const char* kPipeWireRole = "Game";

// Sets the environment for the streams to come. The program's first step, before any
// thread starts: the environment may not change while another thread can read it.
void setStreamEnvironment(std::string_view iconName);

} // namespace sound
