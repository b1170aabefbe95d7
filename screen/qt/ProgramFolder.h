#pragma once

#include <string>

namespace screen {

// The folder that holds the program file, symlinks resolved, without a trailing separator.
std::string programFolder();

} // namespace screen
