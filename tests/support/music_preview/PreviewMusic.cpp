// Developer tool: renders a MIDI cue through the game's MIDI path to a raw 44.1 kHz s16le
// stereo file, e.g. to make a spectrogram of it with sox, through the game's soundfont or
// another one.
#include "MusicPreview.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s <file.mid> <out.raw> [seconds=10] [volume=128] [soundfont]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const int volume = argc > 4 ? std::atoi(argv[4]) : 128;
    // By default the game's own soundfont, which lies beside the fanfare.
    const std::string soundFont = argc > 5 ? argv[5] : sound::soundFontBeside(argv[1]);
    const soundgen::MusicRender render = soundgen::renderMusic(argv[1], argv[2], seconds, volume, soundFont);
    if (!render.error.empty()) {
        std::fprintf(stderr, "%s\n", render.error.c_str());
        return 1;
    }
    std::printf("%zu frames\n", render.samples.size() / 2);
    return 0;
}
