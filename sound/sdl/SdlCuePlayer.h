#pragma once

// The cues on SDL2_mixer: the fanfare on the mixer's music, each WAV cue on the mixer
// channel that belongs to it alone. Playing a cue opens its file (decoded once, and
// reported once if it cannot be played), then starts it; stopping fades it out within 15 ms,
// which is at once to the ear and ends it without a click.

#include "sound/player/SoundPlayer.h"
#include "sound/sdl/AudioOutput.h"
#include "sound/sdl/SoundCache.h"

#include <array>
#include <atomic>
#include <string>

namespace sound {

class SdlCuePlayer final : public SoundPlayer {
public:
    explicit SdlCuePlayer(const PlayerSetup& setup);

    void prepare() override;
    void play(Cue cue) override;
    void stop(Cue cue) override;
    void standBy() override;
    void expectNoMore() override;
    void close() override;
    // Waits until an output that is closing has closed, for code that looks at SDL_mixer's
    // state itself.
    void finishClosing() { m_output.finishClosing(); }
    // Whether the cue sounds on the output.
    bool sounding(Cue cue);

    // How far a stopping WAV cue has faded; written by stop() and read by the mixer's
    // audio thread in the effect that does the fading.
    struct Fade {
        int frames = 1;
        int frame = 0;
        int channels = 2;
        std::atomic<bool> active = false;
    };

private:
    const LoadedSound* open(Cue cue);

    AudioOutput m_output;
    SoundCache m_sounds;
    std::string m_programFolder;
    // What the cue's last play opened; nullptr before that, or when its file cannot be played.
    std::array<const LoadedSound*, kAllCues.size()> m_opened{};
    std::array<Fade, kAllCues.size()> m_fades{};
};

} // namespace sound
