/*
 * Assembles the header and the interleaved samples in memory, then saves them in one go.
 */
#include "WavFile.h"

#include "ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundgen {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;

std::uint16_t toPcm16(double sample)
{
    // Clamping keeps louder samples from wrapping to the opposite sign; full scale is 32767 both
    // ways.
    const long value = std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
}

} // namespace

bool writeWav(const std::string& path, const StereoBuffer& buffer)
{
    // Four bytes a frame: one second takes 176400.
    const auto dataSize = static_cast<std::uint32_t>(buffer.frames() * kChannels * kBytesPerSample);
    ByteWriter out;
    out.text("RIFF");
    // The 36 counts the header bytes after this field: 4 for the form type, 24 for the format
    // chunk and 8 for the data chunk's header.
    out.littleEndian(36 + dataSize, 4);
    out.text("WAVE");
    out.text("fmt ");
    out.littleEndian(16, 4);
    out.littleEndian(1, 2); // PCM
    out.littleEndian(kChannels, 2);
    out.littleEndian(kSampleRate, 4);
    out.littleEndian(kSampleRate * kChannels * kBytesPerSample, 4);
    out.littleEndian(kChannels * kBytesPerSample, 2);
    out.littleEndian(8 * kBytesPerSample, 2);
    out.text("data");
    out.littleEndian(dataSize, 4);
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        out.littleEndian(toPcm16(buffer.left()[i]), 2);
        out.littleEndian(toPcm16(buffer.right()[i]), 2);
    }
    return out.saveTo(path);
}

} // namespace soundgen
