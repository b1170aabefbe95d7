/*
 * Checks sound files by walking their chunks: an 8-byte header of name and length, then a body
 * that is skipped unread. ChunkFile supplies bytes at any offset, and the offsets are 64-bit so
 * that damaged lengths cannot wrap them. fileProblem needs to pass first, since ChunkFile's
 * constructor throws if the file has no readable size.
 */
#include "sound/sdl/FileChecks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sound {

namespace {

// Reads the chunk headers of a RIFF or MIDI file without loading the file: sound files
// are large, and a damaged one can be anything.
class ChunkFile {
public:
    explicit ChunkFile(const std::string& path)
        : m_in(path, std::ios::binary)
        , m_size(static_cast<std::uint64_t>(std::filesystem::file_size(path)))
    {
    }

    std::uint64_t size() const { return m_size; }

    // The n bytes at `at`, or fewer where the file ends.
    std::string read(std::uint64_t at, std::size_t n)
    {
        std::string bytes(n, '\0');
        // An earlier read past the end leaves the stream failed, and seekg would then do nothing.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(at));
        m_in.read(bytes.data(), static_cast<std::streamsize>(n));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, m_in.gcount())));
        return bytes;
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size;
};

} // namespace

std::optional<std::string> midiProblem(const std::string& path)
{
    ChunkFile file(path);
    const std::string head = file.read(0, 14);
    if (head.size() < 14)
        return "too short to be a MIDI file";
    if (head.substr(0, 4) != "MThd" || bigEndian32(head, 4) != 6)
        return "not a standard MIDI file";
    // The track count is big-endian: bytes 1 and 2 give 258.
    const unsigned tracks = static_cast<unsigned char>(head[10]) << 8 | static_cast<unsigned char>(head[11]);
    std::uint64_t at = 14;
    for (unsigned found = 0; found < tracks;) {
        const std::string chunk = file.read(at, 8);
        // The short-read test comes first: with 8 bytes present, the subtraction cannot go below
        // zero. In a 100-byte file, a chunk at 14 has room for 78 bytes, so a length of 79 is
        // truncated.
        if (chunk.size() < 8 || bigEndian32(chunk, 4) > file.size() - at - 8)
            return "truncated: " + std::to_string(found) + " of " + std::to_string(tracks) + " tracks complete";
        // Other chunks are stepped over without counting as tracks.
        found += chunk.substr(0, 4) == "MTrk" ? 1 : 0;
        at += 8 + std::uint64_t{bigEndian32(chunk, 4)};
    }
    return std::nullopt;
}

std::optional<std::string> wavProblem(const std::string& path)
{
    ChunkFile file(path);
    const std::string head = file.read(0, 12);
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
        return "not a WAV file";
    return std::nullopt;
}

std::string WavTruncation::words() const
{
    return "truncated: " + std::to_string(present) + " of " + std::to_string(promised)
        + " bytes of sound; playing what there is";
}

std::optional<WavTruncation> wavTruncation(const std::string& path)
{
    ChunkFile file(path);
    const std::string head = file.read(0, 12);
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
        return std::nullopt;
    for (std::uint64_t at = 12; file.size() - at >= 8;) {
        const std::string chunk = file.read(at, 8);
        const std::uint32_t length = littleEndian32(chunk, 4);
        if (chunk.substr(0, 4) == "data") {
            const std::uint64_t present = file.size() - at - 8;
            // With data at 36 in a 1044-byte file, 1000 bytes are present; a promised 4000 gives a
            // truncation whose length field is at 40. Being below a 32-bit length, present fits
            // the cast.
            if (length > present)
                return WavTruncation{at + 4, static_cast<std::uint32_t>(present), length};
            return std::nullopt;
        }
        // In 64 bits: a length near 4 GiB would wrap round in 32 and leave `at` where it is.
        at += 8 + std::uint64_t{length} + (length & 1);
        // Past the end, the unsigned subtraction in the loop condition would wrap to a huge number
        // and keep the loop going.
        if (at > file.size())
            break;
    }
    return std::nullopt;
}

std::optional<std::string> fileProblem(const std::string& path)
{
    // With an error code given, these calls do not throw; a status that cannot be read counts as
    // no such file.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return "no such file";
    if (!std::filesystem::is_regular_file(status))
        return "not a regular file";
    if (std::filesystem::file_size(path, error) == 0)
        return "empty file";
    return std::nullopt;
}

} // namespace sound
