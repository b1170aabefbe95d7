#pragma once

// Keeps the audio output open only while a cue can start: from the moment Start goes down,
// through the race, and no longer once the race is over. Opened as the button goes down and
// held at rest, the output plays the fanfare the moment the click comes; opened at the click,
// the fanfare would wait for the opening, some 2 to 20 ms on a sound server. A press that
// ends off the button lets the output close again.

#include "race/Race.h"
#include "screen/qt/GameWindow.h"
#include "sound/player/SoundPlayer.h"

namespace app {

class SoundOutput final : public race::RaceListener {
public:
    SoundOutput(sound::SoundPlayer& sound, screen::GameWindow& window, const race::Race& race);

    void finished() override;

private:
    sound::SoundPlayer& m_sound;
};

} // namespace app
