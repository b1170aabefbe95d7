#pragma once

// Writes a StereoBuffer as a 16-bit PCM RIFF/WAVE file.

#include "StereoBuffer.h"

#include <string>

namespace soundgen {

// Returns false if the file could not be written.
bool writeWav(const std::string& path, const StereoBuffer& buffer);

} // namespace soundgen
