#pragma once

// One game wired together: the scene, the timers, the window, the message box, the sound
// cues and the rules, with the window's input going to the rules' handlers. The program
// builds it on real time and the sound module; tests build it on virtual time and fakes.

#include "race/Race.h"
#include "screen/SceneModel.h"
#include "screen/TimerClock.h"
#include "screen/qt/Form1.h"
#include "screen/qt/QtShell.h"
#include "sound/CuePlayer.h"

#include <functional>

namespace app {

struct GameParts {
    const screen::TimeSource& time;
    screen::RandomSource& random;
    sound::CuePlayer& cues;
    // Ends the program: Quit and the close box call it.
    std::function<void()> endProgram;
};

class Game {
public:
    explicit Game(const GameParts& parts);

    screen::SceneModel& scene() { return m_scene; }
    screen::TimerClock& clock() { return m_clock; }
    screen::Form1& window() { return m_window; }
    race::Race& race() { return m_race; }

private:
    screen::SceneModel m_scene;
    screen::TimerClock m_clock;
    screen::Form1 m_window;
    screen::QtShell m_shell;
    race::Race m_race;
};

} // namespace app
