#pragma once

// A regular file mapped whole into memory, so that a sound plays straight from the file and
// only the part that is played is ever read.
//
// A mapping reads the file as it is now, not as it was when it was mapped: a file truncated
// in place while it is mapped (rewritten by someone, say) leaves pages with no file under
// them, and a read there raises SIGBUS, which would end the program. While a MappedFile
// lives, such pages read as zeros instead: silence. A process-wide SIGBUS handler, installed
// with the first mapping and passing every other SIGBUS on to the handler before it (or to
// the default action, which ends the process), puts zeroed pages over the part of the
// mapping that lost its file, and the read goes on. It may run on any thread, the audio
// thread's above all, while others map and unmap.
//
// A file replaced by another (renamed over it) is no concern: the mapping keeps the old one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sound {

struct FileMapping;

class MappedFile {
public:
    // How many files can be mapped at once: the SIGBUS handler's table of mappings is fixed,
    // as the handler may not allocate.
    static constexpr int kMostAtOnce = 64;

    // Maps nothing.
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's bytes, writable because SDL_mixer takes its samples so: what is written
    // stays in this process's copy, and the file never sees it.
    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::string_view bytes() const { return {reinterpret_cast<const char*>(m_data), m_size}; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    friend FileMapping mapFile(const std::string& path);
    MappedFile(std::uint8_t* data, std::size_t size, int slot);
    void release();

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    // Where the SIGBUS handler finds this mapping in its table.
    int m_slot = -1;
};

struct FileMapping {
    // Nothing where the file cannot be mapped.
    std::optional<MappedFile> file;
    // Why not, in one line for the player: as the checks before a load say it (missing, not
    // readable and why, not a regular file, empty), or that it cannot be mapped.
    std::optional<std::string> problem;
};

// Maps the whole of a regular file, private to this process. Never throws on the file's
// account, and never blocks on a pipe or a device.
FileMapping mapFile(const std::string& path);

} // namespace sound
