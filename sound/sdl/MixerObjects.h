#pragma once

// SDL_mixer's sounds, each freed by SDL_mixer's own call when its owner goes.

#include <SDL_mixer.h>

#include <memory>

namespace sound {

struct FreeChunk {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct FreeMusic {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, FreeChunk>;
using MusicPtr = std::unique_ptr<Mix_Music, FreeMusic>;

} // namespace sound
