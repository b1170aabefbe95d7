#pragma once

// What the fuzz targets share: a scratch program folder, where each input is written as the
// file the game would read, and the cues played from it as the game plays them.

#include "sound/Cues.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// A program folder of this process's own, with its SE folder and the game's soundfont in it.
const std::string& programFolder();

// Writes the input where the game looks for the cue's file, and returns that path.
std::string writeCueFile(sound::Cue cue, const std::uint8_t* data, std::size_t size);

// Opens SDL's output for the whole run, sending it to nowhere as fast as it mixes, and
// quiets SDL's log; for the targets that play sound. Each player then opens and closes the
// output as in the game, but SDL's device stays open between inputs: closing it takes two
// buffers' time (46 ms).
void holdSilentFastOutput();

// What the game does with the cue's file: a player prepares every cue (which loads and
// checks the files), plays the cue until the output has mixed a few buffers of it, stops it
// and closes.
void playCue(sound::Cue cue, const std::uint8_t* data, std::size_t size);

} // namespace fuzzing
