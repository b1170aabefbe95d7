#include "sound/sdl/PlayedPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sound {

namespace {

// Pages are let go a run at a time rather than one system call a buffer.
constexpr std::size_t kLetGoEvery = 64 * 1024;

} // namespace

void PlayedPages::follow(int channel, const Mix_Chunk* chunk)
{
    m_samples = chunk->abuf;
    m_played = 0;
    m_letGo = 0;
    Mix_RegisterEffect(channel, &PlayedPages::effect, nullptr, this);
}

// Called on the audio thread with the next part of the channel's samples, which the mixer has
// read from the chunk by now; the samples pass untouched.
void PlayedPages::effect(int, void*, int length, void* data)
{
    auto& pages = *static_cast<PlayedPages*>(data);
    pages.m_played += static_cast<std::size_t>(length);
    if (pages.m_played - pages.m_letGo < kLetGoEvery)
        return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages only: the one the channel is in the middle of stays.
    const auto base = reinterpret_cast<std::uintptr_t>(pages.m_samples);
    const std::uintptr_t from = (base + pages.m_letGo + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t to = (base + pages.m_played) / pageSize * pageSize;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    pages.m_letGo = pages.m_played;
}

} // namespace sound
