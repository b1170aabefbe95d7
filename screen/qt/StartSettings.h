#pragma once

// What the program settles about its display, for the game's window and for the benchmarks
// that stand in for it.

namespace screen {

// Before the QApplication is built.
void applyStartSettings();

// Once the QApplication is built.
void tuneDisplayConnection();

} // namespace screen
