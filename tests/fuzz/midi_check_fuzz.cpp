// The MIDI check the mixer makes before SDL2_mixer sees a fanfare file, on any bytes.

#include "FuzzSupport.h"

#include "sound/sdl/FileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzing::writeCueFile(sound::Cue::Fanfare, data, size);
    // As the mixer does: the MIDI check only on a file that is there and not empty.
    if (!sound::fileProblem(path))
        (void)sound::midiProblem(path);
    return 0;
}
