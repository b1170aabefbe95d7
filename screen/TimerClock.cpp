/*
 * Runs timer handlers on a grid of system ticks counted from the clock's construction. poll turns
 * the present time into a tick number and hands it to runSystemTick, which calls the due handlers
 * in m_timers order; a handler may itself lead back into poll.
 */
#include "screen/TimerClock.h"

namespace screen {

Nanos SteadyTime::now() const
{
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

TimerClock::TimerClock(const TimeSource& time)
    : m_time(time)
    , m_origin(time.now())
{
}

void TimerClock::setHandler(TimerId timer, std::function<void()> handler)
{
    slot(timer).handler = std::move(handler);
}

void TimerClock::setInterval(TimerId timer, int milliseconds)
{
    Timer& t = slot(timer);
    if (t.interval == milliseconds)
        return;
    // A new interval restarts the wait; setting the same one leaves it running.
    t.interval = milliseconds;
    t.since = m_time.now();
}

void TimerClock::setEnabled(TimerId timer, bool enabled)
{
    Timer& t = slot(timer);
    if (t.enabled == enabled)
        return;
    t.enabled = enabled;
    if (enabled)
        t.since = m_time.now();
}

void TimerClock::poll()
{
    // Missed ticks are not replayed: after tick 4, a poll during tick 7 runs only 7.
    const long long tick = (m_time.now() - m_origin) / kSystemTick;
    if (tick <= m_lastTick)
        return;
    m_lastTick = tick;
    runSystemTick(tick);
}

Nanos TimerClock::nextTick() const
{
    return m_origin + ((m_time.now() - m_origin) / kSystemTick + 1) * kSystemTick;
}

void TimerClock::runSystemTick(long long tick)
{
    const Nanos at = m_origin + tick * kSystemTick;
    for (Timer& t : m_timers) {
        // A handler waiting in a message box let later system ticks run meanwhile; this one
        // is stale and the rest of its timers have had their turn already.
        if (m_lastTick != tick)
            return;
        // The running flag keeps a waiting handler from being entered again by a nested poll.
        if (!t.enabled || t.running || !t.handler)
            continue;
        if (at - t.since < std::chrono::milliseconds(t.interval))
            continue;
        t.since = at;
        t.running = true;
        t.handler();
        t.running = false;
    }
}

} // namespace screen
