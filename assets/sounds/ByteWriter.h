#pragma once

// Appends integers to a byte vector in an explicit byte order, so the files written do not
// depend on the host's.

#include <cstdint>
#include <string_view>
#include <vector>

namespace soundgen {

class ByteWriter {
public:
    void text(std::string_view chars) { m_bytes.insert(m_bytes.end(), chars.begin(), chars.end()); }
    void byte(std::uint8_t value) { m_bytes.push_back(value); }
    void bytes(const std::vector<std::uint8_t>& values) { m_bytes.insert(m_bytes.end(), values.begin(), values.end()); }

    void littleEndian(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    void bigEndian(std::uint32_t value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    const std::vector<std::uint8_t>& data() const { return m_bytes; }

    bool saveTo(std::string_view path) const;

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace soundgen
