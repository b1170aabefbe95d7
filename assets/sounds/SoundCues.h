#pragma once

// The race's four sound cues and the fanfare's instruments. Each is composed or synthesised from fixed seeds, so every
// build writes the same bytes.

#include "StereoBuffer.h"

#include <string>

namespace soundgen {

// The call to the post and brass flourish played before the start, as a format 1 MIDI file
// for the General MIDI synthesiser. Returns false if the file could not be written.
bool writeFanfare(const std::string& path);

// The instruments the fanfare is scored for, as a SoundFont 2 bank for the synthesiser.
bool writeFanfareSoundFont(const std::string& path);

// The stall doors of the starting gate springing open, with the start bell.
StereoBuffer synthesiseGate();

// Nine horses galloping on turf, long enough to cover the slowest race.
StereoBuffer synthesiseHoofbeats();

// The stands cheering at the finish.
StereoBuffer synthesiseCrowd();

} // namespace soundgen
