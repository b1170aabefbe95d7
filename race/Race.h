#pragma once

// The game's rules: the window-level state (the player's pick, each runner's speed factor,
// whether the cheer has started) and every handler of the window's events. The rules reach
// the scene, the timers, the random draws, the message box and the sound cues only through
// the services passed in, so tests drive them on virtual time with scripted draws.

#include "race/RaceListener.h"
#include "screen/Layout.h"
#include "screen/SceneModel.h"
#include "services/Random.h"
#include "services/Shell.h"
#include "services/TimerClock.h"
#include "sound/CuePlayer.h"

#include <array>
#include <string_view>
#include <type_traits>
#include <vector>

namespace race {

using screen::kRunnerCount;
using services::TimerId;

struct TimerSetting {
    TimerId timer;
    int interval;
    bool enabled;
};

// The timers as the window is created with them: the finish check and the pace rule tick
// from the first moment; movement and the gate delay wait for the player.
constexpr std::array<TimerSetting, services::kTimerCount> kLaunchTimers{{
    {TimerId::Movement, 10, false},
    {TimerId::FinishCheck, 1, true},
    {TimerId::PaceRule, 1, true},
    {TimerId::GateDelay, 9000, false},
}};

// Index n holds runner n's announcement; index 0 is unused.
constexpr std::array<std::string_view, kRunnerCount + 1> kWinnerMessages{
    "",
    "一着は１番でした。",
    "一着は２番でした。",
    "一着は３番でした。",
    "一着は４番でした。",
    "一着は５番でした。",
    "一着は６番でした。",
    "一着は７番でした。",
    "一着は８番でした。",
    "一着は９番でした。",
};
constexpr std::string_view kHitMessage = "予想的中！";
constexpr std::string_view kMissMessage = "予想はずれ";

struct Services {
    screen::SceneModel& scene;
    services::TimerClock& timers;
    services::RandomSource& random;
    services::Shell& shell;
    sound::CuePlayer& cues;
};

class Race {
public:
    // Sets the timers to their launch state and takes over their ticks.
    explicit Race(const Services& services);
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;

    // The player's input.
    void choose(int runner);
    void pressStart();
    void pressQuit();

    // The timers' ticks.
    void moveRunners();
    void judgeFinish();
    void applyPaceRule();
    void gateDelayElapsed();

    void openGate();
    void startCheer();

    int pick(int runner) const { return m_pick.at(static_cast<std::size_t>(runner)); }
    float speed(int runner) const { return m_speed.at(static_cast<std::size_t>(runner)); }
    int cheered() const { return m_cheered; }
    Phase phase() const { return m_phase; }
    // Told the moments of the race from now on, after the listeners added before it.
    void addListener(RaceListener& listener) { m_listeners.push_back(&listener); }

private:
    // Tells the clock whether the timer's next ticks can change anything; called at the end
    // of each of its ticks.
    void settle(TimerId timer);
    // Tells every listener one moment.
    template <typename... Args>
    void tell(void (RaceListener::*moment)(Args...), const std::decay_t<Args>&... args)
    {
        for (RaceListener* listener : m_listeners)
            (listener->*moment)(args...);
    }

    screen::SceneModel& m_scene;
    services::TimerClock& m_timers;
    services::RandomSource& m_random;
    services::Shell& m_shell;
    sound::CuePlayer& m_cues;
    std::vector<RaceListener*> m_listeners;

    // Indexed by runner number; entry 0 is unused. All start at 0, the value an unset
    // variable of the window has.
    std::array<float, kRunnerCount + 1> m_speed{};
    std::array<int, kRunnerCount + 1> m_pick{};
    int m_cheered = 0;
    // The runner last chosen, 0 for none.
    int m_picked = 0;
    Phase m_phase = Phase::Choosing;
};

} // namespace race
