#include "race/Race.h"

#include <cmath>

namespace race {

using screen::Command;
using screen::Line;

namespace {

// A whole number from 1 to faces, each equally likely, in single precision.
float throwDie(screen::RandomSource& random, int faces)
{
    random.randomize();
    return std::floor(random.rnd() * static_cast<float>(faces) + 1.0f);
}

} // namespace

Race::Race(const Services& services)
    : m_scene(services.scene)
    , m_timers(services.timers)
    , m_random(services.random)
    , m_shell(services.shell)
    , m_cues(services.cues)
{
    for (const TimerSetting& s : kLaunchTimers) {
        m_timers.setInterval(s.timer, s.interval);
        m_timers.setEnabled(s.timer, s.enabled);
    }
    m_timers.setHandler(kMovement, [this] { timer1Tick(); });
    m_timers.setHandler(kFinishCheck, [this] { timer2Tick(); });
    m_timers.setHandler(kPaceRule, [this] { timer3Tick(); });
    m_timers.setHandler(kGateDelay, [this] { timer4Tick(); });
}

void Race::optionClick(int runner)
{
    for (int n = 1; n <= kRunnerCount; ++n)
        m_pick[n] = n == runner ? 1 : 0;
}

void Race::command1Click()
{
    m_scene.setCommandVisible(Command::Start, false);
    m_cues.play(sound::Cue::Fanfare);
    m_timers.setEnabled(kGateDelay, true);
}

void Race::command2Click()
{
    m_shell.end();
}

// Movement: every runner takes a stride of 5 to 35 twips, scaled by its speed factor.
void Race::timer1Tick()
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const float stride = throwDie(m_random, 7) * 5.0f;
        m_scene.setImageLeft(n, m_scene.imageLeft(n) - m_speed[n] * stride);
    }
}

// Finish check: every runner whose nose is past the finish line is announced, in lane
// order, each with its own verdict on the pick.
void Race::timer2Tick()
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        if (!(m_scene.lineX1(Line::Finish) > m_scene.imageLeft(n)))
            continue;
        m_cues.stop(sound::Cue::Hoofbeats);
        m_cues.stop(sound::Cue::Cheer);
        m_timers.setEnabled(kMovement, false);
        m_shell.messageBox(kWinnerMessages[n]);
        m_timers.setEnabled(kFinishCheck, false);
        m_pick[n] += 1;
        m_shell.messageBox(m_pick[n] == 2 ? kHitMessage : kMissMessage);
        m_scene.setCommandVisible(Command::Quit, true);
    }
    settle(kFinishCheck);
}

// Pace rule: past the stretch line a runner's factor is redrawn from 1 to 3 on every tick,
// the whole field moves on the fast tick, and the first runner there starts the cheer.
void Race::timer3Tick()
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        if (m_scene.lineX1(Line::Stretch) > m_scene.imageLeft(n)) {
            m_speed[n] = throwDie(m_random, 3);
            m_timers.setInterval(kMovement, 1);
            kansei();
            m_cheered = 1;
        } else {
            m_speed[n] = 1;
        }
    }
    settle(kPaceRule);
}

// Gate delay: fires once, when the fanfare has had its time.
void Race::timer4Tick()
{
    m_cues.play(sound::Cue::Gate);
    m_timers.setEnabled(kGateDelay, false);
    start();
}

void Race::start()
{
    m_timers.setEnabled(kMovement, true);
    m_timers.setIdle(kFinishCheck, false);
    m_timers.setIdle(kPaceRule, false);
    m_cues.play(sound::Cue::Hoofbeats);
    for (int k = 0; k < screen::kGateBarCount; ++k)
        m_scene.setGateBarVisible(k, false);
    m_scene.setCommandVisible(Command::Start, false);
    for (int n = 1; n <= kRunnerCount; ++n)
        m_scene.setOptionVisible(n, false);
}

// The finish check and the pace rule read nothing but the runners' positions, and only
// movement changes them. With movement off, a tick of either finds what its last tick found
// and does it again: before the gate opens nothing at all, after the finish only redraws of
// speed factors that no movement will ever use.
void Race::settle(TimerId timer)
{
    m_timers.setIdle(timer, !m_timers.enabled(kMovement));
}

void Race::kansei()
{
    if (m_cheered == 0)
        m_cues.play(sound::Cue::Cheer);
}

} // namespace race
