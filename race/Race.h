#pragma once

// The game's rules: the window-level state (the player's pick, each runner's speed factor,
// whether the cheer has started) and every handler of the window's events. The rules reach
// the scene, the timers, the random draws, the message box and the sound cues only through
// the services passed in, so tests drive them on virtual time with scripted draws.

#include "screen/Layout.h"
#include "screen/Random.h"
#include "screen/SceneModel.h"
#include "screen/Shell.h"
#include "screen/TimerClock.h"
#include "sound/CuePlayer.h"

#include <array>
#include <string_view>

namespace race {

using screen::kRunnerCount;
using screen::TimerId;

// The timers by their role in the race.
constexpr TimerId kMovement = TimerId::Timer1;
constexpr TimerId kFinishCheck = TimerId::Timer2;
constexpr TimerId kPaceRule = TimerId::Timer3;
constexpr TimerId kGateDelay = TimerId::Timer4;

struct TimerSetting {
    TimerId timer;
    int interval;
    bool enabled;
};

// The timers as the window is created with them: the finish check and the pace rule tick
// from the first moment; movement and the gate delay wait for the player.
constexpr std::array<TimerSetting, screen::kTimerCount> kLaunchTimers{{
    {kMovement, 10, false},
    {kFinishCheck, 1, true},
    {kPaceRule, 1, true},
    {kGateDelay, 9000, false},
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
    screen::TimerClock& timers;
    screen::RandomSource& random;
    screen::Shell& shell;
    sound::CuePlayer& cues;
};

class Race {
public:
    // Sets the timers to their launch state and takes over their ticks.
    explicit Race(const Services& services);
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;

    void optionClick(int runner);
    void command1Click();
    void command2Click();

    void timer1Tick(); // movement
    void timer2Tick(); // finish check
    void timer3Tick(); // pace rule
    void timer4Tick(); // gate delay

    void start();
    void kansei();

    int pick(int runner) const { return m_pick.at(static_cast<std::size_t>(runner)); }
    float speed(int runner) const { return m_speed.at(static_cast<std::size_t>(runner)); }
    int cheered() const { return m_cheered; }

private:
    // Tells the clock whether the timer's next ticks can change anything; called at the end
    // of each of its ticks.
    void settle(TimerId timer);

    screen::SceneModel& m_scene;
    screen::TimerClock& m_timers;
    screen::RandomSource& m_random;
    screen::Shell& m_shell;
    sound::CuePlayer& m_cues;

    // Indexed by runner number; entry 0 is unused. All start at 0, the value an unset
    // variable of the window has.
    std::array<float, kRunnerCount + 1> m_speed{};
    std::array<int, kRunnerCount + 1> m_pick{};
    int m_cheered = 0;
};

} // namespace race
