// Build-time generator: writes the race's sound cues and the fanfare's soundfont where the
// program looks for them, under the program folder given as its argument, by the names of
// the cue table.
#include "SoundCues.h"
#include "WavFile.h"
#include "sound/Cues.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool writeCue(sound::Cue cue, const std::string& path)
{
    using sound::Cue;
    switch (cue) {
    case Cue::Fanfare:
        return soundgen::writeFanfare(path);
    case Cue::Gate:
        return soundgen::writeWav(path, soundgen::synthesiseGate());
    case Cue::Hoofbeats:
        return soundgen::writeWav(path, soundgen::synthesiseHoofbeats());
    case Cue::Cheer:
        return soundgen::writeWav(path, soundgen::synthesiseCrowd());
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    for (sound::Cue cue : sound::kAllCues) {
        const std::string path = sound::cueFile(argv[1], cue);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (!writeCue(cue, path)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string font = sound::soundFontFile(argv[1]);
    if (!soundgen::writeFanfareSoundFont(font)) {
        std::fprintf(stderr, "could not write %s\n", font.c_str());
        return 1;
    }
    return 0;
}
