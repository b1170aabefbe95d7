// Build-time generator: writes the race's sound cues into the folder given as its argument.
#include "SoundCues.h"
#include "WavFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    using namespace sounds;
    const bool written = writeFanfare(folder + "/fan2.mid") && writeWav(folder + "/gate2.wav", synthesiseGate())
        && writeWav(folder + "/asioto10.wav", synthesiseHoofbeats())
        && writeWav(folder + "/kansei.wav", synthesiseCrowd());
    if (!written) {
        std::fprintf(stderr, "could not write the sound cues into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
