#pragma once

// One game wired together: the scene, the timers, the window, the message box, the sound
// cues and the rules, with the window's input going to the rules' handlers and the rules'
// moments to the screen reader. The program builds it on real time and the sound module;
// tests build it on virtual time and fakes.

#include "app/RaceAnnouncer.h"
#include "race/Race.h"
#include "screen/SceneModel.h"
#include "screen/qt/GameWindow.h"
#include "screen/qt/QtShell.h"
#include "services/TimerClock.h"
#include "sound/CuePlayer.h"

#include <functional>

namespace app {

struct GameParts {
    const services::TimeSource& time;
    services::RandomSource& random;
    sound::CuePlayer& cues;
    // Ends the program: Quit and the close box call it.
    std::function<void()> endProgram;
};

class Game {
public:
    explicit Game(const GameParts& parts);

    screen::SceneModel& scene() { return m_scene; }
    services::TimerClock& clock() { return m_clock; }
    screen::GameWindow& window() { return m_window; }
    race::Race& race() { return m_race; }

private:
    screen::SceneModel m_scene;
    services::TimerClock m_clock;
    screen::GameWindow m_window;
    screen::QtShell m_shell;
    RaceAnnouncer m_announcer;
    race::Race m_race;
};

} // namespace app
