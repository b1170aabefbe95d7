#pragma once

// 16-bit 44.1 kHz WAV files made in memory, for tests that write their own sounds.

#include <cstdint>
#include <string>

namespace testing_support {

// The file's bytes: a header that promises `promisedBytes` of samples, then `samples` as
// they are (which may be shorter, as in a truncated file).
inline std::string pcmWav(std::uint16_t channels, std::uint32_t promisedBytes, const std::string& samples)
{
    std::string s = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    put32(36 + promisedBytes);
    s += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(channels);
    put32(44100);
    put32(88200 * channels);
    put16(static_cast<std::uint16_t>(2 * channels));
    put16(16);
    s += "data";
    put32(promisedBytes);
    return s + samples;
}

inline std::string monoWav(std::uint32_t promisedBytes, const std::string& samples)
{
    return pcmWav(1, promisedBytes, samples);
}

} // namespace testing_support
