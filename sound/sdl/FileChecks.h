#pragma once

// What the mixer checks of a sound file before and after SDL2_mixer loads it: each names the
// problem found, in words for the player, or nothing. They read no more than the chunk
// headers, however large or damaged the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sound {

// The numbers of sound files' headers: MIDI's big-endian, RIFF's little-endian.
inline std::uint32_t bigEndian32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

inline std::uint32_t littleEndian32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

inline std::uint32_t littleEndian16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// What a RIFF WAVE file's chunk headers say, read by walking them from the front to the
// data chunk: the format last announced before it, and where its sound lies. Every check of a
// WAV file and the loader read it here, so that they agree on what a file holds.
struct WavFormat {
    std::uint32_t encoding = 0;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;

    bool operator==(const WavFormat&) const = default;
};
struct WavSound {
    // Where in the file the data chunk's length is written, and where its sound starts.
    std::uint64_t lengthAt = 0;
    std::uint64_t offset = 0;
    // The bytes the header promises, and those the file holds after `offset`.
    std::uint32_t promised = 0;
    std::uint64_t present = 0;

    // The sound there is to play: what the header promises, as far as the file holds it.
    std::uint64_t playable() const { return std::min<std::uint64_t>(promised, present); }

    bool operator==(const WavSound&) const = default;
};
struct WavLayout {
    std::optional<WavFormat> format;
    // A format chunk too short to hold a format.
    bool formatDamaged = false;
    // Absent where no data chunk begins within the file, or a chunk before it overruns it.
    std::optional<WavSound> sound;
};

// Reads up to n bytes at an offset; fewer where the source ends.
using ReadAt = std::function<std::string(std::uint64_t at, std::size_t n)>;

// The layout of a source of `size` bytes; nothing if it is not a RIFF WAVE file.
std::optional<WavLayout> readWavLayout(std::uint64_t size, const ReadAt& read);
std::optional<WavLayout> readWavLayout(std::string_view bytes);

// Why the file cannot be read at all, in words for the player: missing, not reachable or not
// readable (and why), not a regular file, empty. Nothing here throws, whatever happens to
// the file meanwhile.
std::optional<std::string> fileProblem(const std::string& path);

// The whole of a regular file of at most `limit` bytes, its size checked before anything is
// read; or why not.
struct FileBytes {
    std::string bytes;
    std::optional<std::string> problem;
};
FileBytes readWholeFile(const std::string& path, std::uint64_t limit);
// SDL2_mixer takes any bytes for a MIDI file and fails only when it plays them: checks the
// header and that every track it announces is there in full.
std::optional<std::string> midiProblem(const std::string& path);

// SDL2_mixer loads a WAV cue of any format it knows, decoding a music file whole into
// memory: a damaged MIDI file of hours would take every byte there is. A WAV cue must be a
// RIFF WAVE file, whose sound is no larger than the file; and its sound, converted to the
// output's rate, stereo and 16 bits, must fit the one buffer SDL converts it in, whose size is
// an int: a rate far below the output's (1 Hz, in a damaged header) would wrap that round.
std::optional<std::string> wavProblem(const std::string& path, std::uint32_t outputRate);

// Where a WAV file's sound ends before its header says it does. SDL2_mixer plays such a
// file without a word, which it is worth; and SDL allocates the whole length promised
// before it reads what there is, which a damaged length makes gigabytes.
struct WavTruncation {
    // Where in the file the data chunk's length is written.
    std::uint64_t lengthAt;
    // The bytes of sound there are, and those the header promises.
    std::uint32_t present;
    std::uint32_t promised;

    // What the player is told.
    std::string words() const;
};
std::optional<WavTruncation> wavTruncation(const std::string& path);

} // namespace sound
