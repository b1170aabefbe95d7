#pragma once

// What the program settles before its QApplication is built, for the game's window and
// for the benchmarks that stand in for it.

namespace screen {

void applyStartSettings();

} // namespace screen
