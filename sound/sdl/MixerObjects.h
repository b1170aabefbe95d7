#pragma once

// SDL_mixer's sounds, each freed by SDL_mixer's own call when its owner goes.

#include <SDL_mixer.h>

#include <memory>

namespace sound {

struct FreeChunk {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, FreeChunk>;

} // namespace sound
