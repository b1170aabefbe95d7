/*
 * Answers whether a sound file can be used, mostly as a problem in words, where no value means
 * none was found. Each check that looks inside a file opens it through ChunkFile, whose
 * constructor records any failure; the check asks for that problem first, then reads a few bytes
 * at chosen offsets. Both WAV checks rest on one walk over the chunks, readWavLayout, which takes
 * its bytes through a callback and so works on a file or on memory alike. Nothing is kept between
 * calls, so every check sees the file as it is then.
 */
#include "sound/sdl/FileChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sound {

namespace {

using FileStatus = struct stat;

// Copied into a string at once, since a later strerror call may overwrite the buffer it returns.
std::string errorWords(int error)
{
    return std::strerror(error);
}

// Why the path leads to no file: the last part missing, or something on the way to it.
std::string unreachable(int error)
{
    switch (error) {
    case ENOENT:
        return "no such file";
    case ENOTDIR:
        return "not found: a folder on its path is a file";
    case EACCES:
        return "not readable: no permission to look into its folder";
    default:
        return "cannot be reached: " + errorWords(error);
    }
}

// A file opened for its chunk headers, read without loading the file: sound files are
// large, and a damaged one can be anything. Never blocks on a pipe or a device, never throws.
class ChunkFile {
public:
    // O_NONBLOCK lets the opening of a pipe with no writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the process's own. An early return leaves a problem set and the
    // descriptor, if there is one, to the destructor.
    explicit ChunkFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))
    {
        if (m_fd < 0) {
            // open gives EACCES for the file itself as well as for a folder on the way, so the
            // words here fit both.
            m_problem = errno == EACCES ? "not readable: permission denied" : unreachable(errno);
            return;
        }
        FileStatus status{};
        if (::fstat(m_fd, &status) != 0) {
            m_problem = "cannot be read: " + errorWords(errno);
            return;
        }
        if (!S_ISREG(status.st_mode)) {
            m_problem = "not a regular file";
            return;
        }
        m_size = static_cast<std::uint64_t>(status.st_size);
    }
    ~ChunkFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    const std::optional<std::string>& problem() const { return m_problem; }
    std::uint64_t size() const { return m_size; }

    // The n bytes at `at`, or fewer where the file ends or cannot be read.
    std::string read(std::uint64_t at, std::size_t n) const
    {
        // The whole of n is allocated before anything is read, so callers must bound n themselves;
        // it is not cut to the file's size.
        std::string bytes(n, '\0');
        std::size_t got = 0;
        while (!m_problem && got < n) {
            // pread may return fewer bytes than asked, so the loop goes on from at + got. It
            // leaves the descriptor's position alone, so reads at any offsets don't affect one
            // another.
            const ssize_t r = ::pread(m_fd, bytes.data() + got, n - got, static_cast<off_t>(at + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    }

    // The callback holds a bare pointer to this object and must not outlive it.
    ReadAt reader() const
    {
        return [this](std::uint64_t at, std::size_t n) { return read(at, n); };
    }

private:
    int m_fd;
    std::optional<std::string> m_problem;
    std::uint64_t m_size = 0;
};

} // namespace

// No value means the RIFF/WAVE header is missing; a layout without format or sound means the walk
// did not find them. The walk ends at the data chunk, so a format placed after it is not seen.
std::optional<WavLayout> readWavLayout(std::uint64_t size, const ReadAt& read)
{
    const std::string head = read(0, 12);
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
        return std::nullopt;
    WavLayout layout;
    // An odd last chunk without its padding byte puts `at` one past the end; testing size >= at
    // first keeps size - at from wrapping to a huge number.
    for (std::uint64_t at = 12; size >= at && size - at >= 8;) {
        const std::string chunk = read(at, 8);
        if (chunk.size() < 8)
            break;
        const std::uint32_t length = littleEndian32(chunk, 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t there = size - body;
        const std::string_view id = std::string_view(chunk).substr(0, 4);
        if (id == "data") {
            // Both the length the header promises and the bytes really there are kept, as
            // wavTruncation compares them.
            layout.sound = WavSound{at + 4, body, length, there};
            break;
        }
        if (id == "fmt ") {
            const std::string format = length >= 16 ? read(body, 16) : std::string();
            if (format.size() < 16) {
                layout.formatDamaged = true;
            } else {
                layout.format = WavFormat{littleEndian16(format, 0), littleEndian16(format, 2),
                                          littleEndian32(format, 4), littleEndian16(format, 14)};
            }
        }
        // A chunk that overruns the file leaves nothing after it to find. In 64 bits: a length
        // near 4 GiB would wrap round in 32 and leave `at` where it is.
        if (length > there)
            break;
        // Chunks start on even offsets, so an odd length is followed by one padding byte. A
        // 16-byte format chunk at 12 has its body at 20 and the next chunk at 36; with 17 bytes
        // that would be 38.
        at = body + length + (length & 1);
    }
    return layout;
}

std::optional<WavLayout> readWavLayout(std::string_view bytes)
{
    return readWavLayout(bytes.size(), [bytes](std::uint64_t at, std::size_t n) {
        // substr throws for a start past the end, so that case gives an empty string; it shortens
        // an overlong n itself.
        return at >= bytes.size() ? std::string() : std::string(bytes.substr(at, n));
    });
}

std::optional<std::string> midiProblem(const std::string& path)
{
    const ChunkFile file(path);
    if (file.problem())
        return file.problem();
    const std::string head = file.read(0, 14);
    if (head.size() < 14)
        return "too short to be a MIDI file";
    if (head.substr(0, 4) != "MThd" || bigEndian32(head, 4) != 6)
        return "not a standard MIDI file";
    // Big-endian, so bytes 1 and 2 give 258. Without the casts a byte from 0x80 up could be
    // sign-extended where char is signed.
    const unsigned tracks = static_cast<unsigned char>(head[10]) << 8 | static_cast<unsigned char>(head[11]);
    std::uint64_t at = 14;
    for (unsigned found = 0; found < tracks;) {
        const std::string chunk = file.read(at, 8);
        // The size test comes first: eight bytes read at `at` mean the subtraction cannot wrap.
        if (chunk.size() < 8 || bigEndian32(chunk, 4) > file.size() - at - 8)
            return "truncated: " + std::to_string(found) + " of " + std::to_string(tracks) + " tracks complete";
        // Chunks of other kinds are stepped over without counting as tracks.
        found += chunk.substr(0, 4) == "MTrk" ? 1 : 0;
        at += 8 + std::uint64_t{bigEndian32(chunk, 4)};
    }
    return std::nullopt;
}

std::optional<std::string> wavProblem(const std::string& path, std::uint32_t outputRate)
{
    const ChunkFile file(path);
    if (file.problem())
        return file.problem();
    const auto layout = readWavLayout(file.size(), file.reader());
    if (!layout)
        return "not a WAV file";
    // A rate of zero would divide by zero below.
    if (layout->format && layout->sound && layout->format->rate > 0) {
        // What the conversion can grow the sound to: the rate's ratio rounded up, twice for
        // mono to stereo, twice for 8 bits to 16; far beyond any cue's, far within an int.
        constexpr std::uint64_t kMostConverted = std::uint64_t{1} << 28;
        const std::uint64_t rate = layout->format->rate;
        const std::uint64_t sound = layout->sound->playable();
        // At 8000 Hz and an output of 44100, the ratio rounds up to 6, so each byte counts as 24
        // and the limit is reached at about 11 million bytes.
        if (sound * ((outputRate + rate - 1) / rate) * 4 > kMostConverted)
            return "damaged: its " + std::to_string(rate) + " Hz sound would take over "
                + std::to_string(kMostConverted >> 20) + " MB at the output's " + std::to_string(outputRate) + " Hz";
    }
    return std::nullopt;
}

std::string WavTruncation::words() const
{
    return "truncated: " + std::to_string(present) + " of " + std::to_string(promised)
        + " bytes of sound; playing what there is";
}

std::optional<WavTruncation> wavTruncation(const std::string& path)
{
    const ChunkFile file(path);
    if (file.problem())
        return std::nullopt;
    const auto layout = readWavLayout(file.size(), file.reader());
    if (!layout || !layout->sound || layout->sound->promised <= layout->sound->present)
        return std::nullopt;
    // The cast loses nothing: present is below promised here, and that came from a 32-bit length.
    return WavTruncation{layout->sound->lengthAt, static_cast<std::uint32_t>(layout->sound->present),
                         layout->sound->promised};
}

std::optional<std::string> fileProblem(const std::string& path)
{
    // Looked at by path before opening, so a pipe or device is turned away without being opened.
    FileStatus status{};
    if (::stat(path.c_str(), &status) != 0)
        return unreachable(errno);
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    if (status.st_size == 0)
        return "empty file";
    // Permissions say little to root, and nothing of an access control list: opening says it.
    const ChunkFile file(path);
    return file.problem();
}

FileBytes readWholeFile(const std::string& path, std::uint64_t limit)
{
    const ChunkFile file(path);
    if (file.problem())
        return {{}, file.problem()};
    if (file.size() > limit)
        return {{}, "too large to read whole: " + std::to_string(file.size()) + " bytes"};
    std::string bytes = file.read(0, static_cast<std::size_t>(file.size()));
    // The size was taken at opening, so a file that has shrunk since comes up short here; one that
    // has grown is cut at the old size.
    if (bytes.size() != file.size())
        return {{}, "changed while it was read"};
    return {std::move(bytes), std::nullopt};
}

} // namespace sound
