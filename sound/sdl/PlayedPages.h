#pragma once

// Lets go of the pages of a wave that plays from a mapping of its file (see SoundCache) as
// its channel plays past them. Left alone, every page a cue has played stays resident until
// the file is unmapped: a race's hoofbeats would hold all of theirs to the end of the race.
// A page let go is read from the file again should it be played again, so nothing is heard
// of it.

#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>

namespace sound {

class PlayedPages {
public:
    // Follows the chunk its channel has just started: an effect of the mixer's on the
    // channel, which SDL_mixer takes off as the channel ends or is halted. Called with the
    // audio thread held, so that the channel cannot end before the effect is on it. The
    // chunk's samples must lie in a private mapping of a file.
    void follow(int channel, const Mix_Chunk* chunk);

private:
    static void effect(int channel, void* stream, int length, void* data);

    const std::uint8_t* m_samples = nullptr;
    std::size_t m_played = 0;
    std::size_t m_letGo = 0;
};

} // namespace sound
