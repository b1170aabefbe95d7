/*
 * Saves the collected bytes unaltered in binary mode, replacing old contents, and returns the
 * stream's state after the write.
 */
#include "ByteWriter.h"

#include <fstream>
#include <string>

namespace soundgen {

bool ByteWriter::saveTo(std::string_view path) const
{
    std::ofstream out(std::string(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    return static_cast<bool>(out);
}

} // namespace soundgen
