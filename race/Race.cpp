#include "race/Race.h"

#include <cmath>

namespace race {

using screen::Button;
using screen::Line;

namespace {

// A whole number from 1 to faces, each equally likely, in single precision.
float throwDie(services::RandomSource& random, int faces)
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
    m_timers.setHandler(TimerId::Movement, [this] { moveRunners(); });
    m_timers.setHandler(TimerId::FinishCheck, [this] { judgeFinish(); });
    m_timers.setHandler(TimerId::PaceRule, [this] { applyPaceRule(); });
    m_timers.setHandler(TimerId::GateDelay, [this] { gateDelayElapsed(); });
}

void Race::choose(int runner)
{
    for (int n = 1; n <= kRunnerCount; ++n)
        m_pick[n] = n == runner ? 1 : 0;
    m_picked = runner;
}

void Race::pressStart()
{
    m_scene.setButtonVisible(Button::Start, false);
    m_cues.play(sound::Cue::Fanfare);
    m_timers.setEnabled(TimerId::GateDelay, true);
    m_phase = Phase::Fanfare;
    tell(&RaceListener::fanfareStarted);
}

void Race::pressQuit()
{
    m_shell.end();
}

// Every runner takes a stride of 5 to 35 twips, scaled by its speed factor.
void Race::moveRunners()
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        const float stride = throwDie(m_random, 7) * 5.0f;
        m_scene.setRunnerLeft(n, m_scene.runnerLeft(n) - m_speed[n] * stride);
    }
}

// Every runner whose nose is past the finish line is announced, in lane order, each with its
// own verdict on the pick.
void Race::judgeFinish()
{
    const bool wasFinished = m_phase == Phase::Finished;
    for (int n = 1; n <= kRunnerCount; ++n) {
        if (!(m_scene.lineX(Line::Finish) > m_scene.runnerLeft(n)))
            continue;
        m_cues.stop(sound::Cue::Hoofbeats);
        m_cues.stop(sound::Cue::Cheer);
        m_timers.setEnabled(TimerId::Movement, false);
        m_shell.messageBox(kWinnerMessages[n]);
        m_timers.setEnabled(TimerId::FinishCheck, false);
        m_pick[n] += 1;
        const bool hit = m_pick[n] == 2;
        tell(&RaceListener::verdictGiven, Result{n, m_picked, hit});
        m_shell.messageBox(hit ? kHitMessage : kMissMessage);
        m_scene.setButtonVisible(Button::Quit, true);
        m_phase = Phase::Finished;
    }
    // Told once every winner of a dead heat has had its verdict, so the end comes last.
    if (!wasFinished && m_phase == Phase::Finished)
        tell(&RaceListener::finished);
    settle(TimerId::FinishCheck);
}

// Past the stretch line a runner's factor is redrawn from 1 to 3 on every tick, the whole
// field moves on the fast tick, and the first runner there starts the cheer.
void Race::applyPaceRule()
{
    for (int n = 1; n <= kRunnerCount; ++n) {
        if (m_scene.lineX(Line::Stretch) > m_scene.runnerLeft(n)) {
            m_speed[n] = throwDie(m_random, 3);
            m_timers.setInterval(TimerId::Movement, 1);
            startCheer();
            m_cheered = 1;
        } else {
            m_speed[n] = 1;
        }
    }
    settle(TimerId::PaceRule);
}

// Fires once, when the fanfare has had its time.
void Race::gateDelayElapsed()
{
    m_cues.play(sound::Cue::Gate);
    m_timers.setEnabled(TimerId::GateDelay, false);
    openGate();
}

void Race::openGate()
{
    m_timers.setEnabled(TimerId::Movement, true);
    m_timers.setIdle(TimerId::FinishCheck, false);
    m_timers.setIdle(TimerId::PaceRule, false);
    m_cues.play(sound::Cue::Hoofbeats);
    for (int k = 0; k < screen::kGateBarCount; ++k)
        m_scene.setGateBarVisible(k, false);
    m_scene.setButtonVisible(Button::Start, false);
    for (int n = 1; n <= kRunnerCount; ++n)
        m_scene.setOptionVisible(n, false);
    m_phase = Phase::Racing;
    tell(&RaceListener::gateOpened);
}

// The finish check and the pace rule read nothing but the runners' positions, and only
// movement changes them. With movement off, a tick of either finds what its last tick found
// and does it again: before the gate opens nothing at all, after the finish only redraws of
// speed factors that no movement will ever use.
void Race::settle(TimerId timer)
{
    m_timers.setIdle(timer, !m_timers.enabled(TimerId::Movement));
}

// Called for every runner past the stretch line on every pace tick; only the first call
// finds the crowd still quiet.
void Race::startCheer()
{
    if (m_cheered == 0) {
        m_cues.play(sound::Cue::Cheer);
        tell(&RaceListener::cheerStarted);
    }
}

} // namespace race
