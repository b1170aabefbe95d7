// A cue's file on any bytes, through the game's own path, built once for each way a sound
// file enters the game through SDL2_mixer (FUZZ_CUE):
// - the gate's WAV file: the mixer's file checks, Mix_LoadWAV and the truncation check;
// - the fanfare's MIDI file: the MIDI check, Mix_LoadMUS with the game's soundfont, and
//   Mix_PlayMusic until a few buffers are mixed, which is when the synthesiser parses it.
// Either is then played, stopped and closed as in a race.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::holdSilentFastOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::playCue(FUZZ_CUE, data, size);
    return 0;
}
