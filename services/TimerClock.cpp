#include "services/TimerClock.h"

#include <algorithm>

namespace services {

namespace {

// Whole system ticks in a span, rounded up; the span may be negative.
long long ticksUp(Nanos span)
{
    const long long tick = TimerClock::kSystemTick.count();
    const long long n = span.count();
    return n / tick + (n % tick > 0 ? 1 : 0);
}

} // namespace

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
    rescheduled();
}

void TimerClock::setInterval(TimerId timer, int milliseconds)
{
    Timer& t = slot(timer);
    if (t.interval == milliseconds)
        return;
    t.interval = milliseconds;
    t.since = m_time.now();
    rescheduled();
}

void TimerClock::setEnabled(TimerId timer, bool enabled)
{
    Timer& t = slot(timer);
    if (t.enabled == enabled)
        return;
    t.enabled = enabled;
    if (enabled)
        t.since = m_time.now();
    rescheduled();
}

void TimerClock::setIdle(TimerId timer, bool idle)
{
    Timer& t = slot(timer);
    if (t.idle == idle)
        return;
    if (!idle) {
        // The system ticks before now that the clock slept through count as ticked; one
        // falling exactly on now is still to run.
        const long long passed = ticksUp(m_time.now() - m_origin) - 1;
        catchUp(t, std::max(m_lastTick, passed));
    }
    t.idle = idle;
    rescheduled();
}

void TimerClock::poll()
{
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

std::optional<Nanos> TimerClock::nextDue() const
{
    const long long earliest = std::max(m_lastTick + 1, ticksUp(m_time.now() - m_origin));
    std::optional<long long> due;
    for (const Timer& t : m_timers) {
        if (!t.enabled || t.idle || t.running || !t.handler)
            continue;
        const long long tick = std::max(earliest, firstDueTick(t));
        due = std::min(due.value_or(tick), tick);
    }
    if (!due)
        return std::nullopt;
    return m_origin + *due * kSystemTick;
}

void TimerClock::rescheduled() const
{
    if (m_rescheduled)
        m_rescheduled();
}

long long TimerClock::firstDueTick(const Timer& t) const
{
    return ticksUp(t.since + std::chrono::milliseconds(t.interval) - m_origin);
}

void TimerClock::catchUp(Timer& t, long long tick) const
{
    const long long first = firstDueTick(t);
    if (first > tick)
        return;
    // Counting from a system tick, the timer ticks again every so many system ticks.
    const long long every = std::max(1LL, ticksUp(std::chrono::milliseconds(t.interval)));
    t.since = m_origin + (first + (tick - first) / every * every) * kSystemTick;
}

void TimerClock::runSystemTick(long long tick)
{
    const Nanos at = m_origin + tick * kSystemTick;
    for (Timer& t : m_timers) {
        // A handler waiting in a message box let later system ticks run meanwhile; this one
        // is stale and the rest of its timers have had their turn already.
        if (m_lastTick != tick)
            return;
        if (!t.enabled || t.running || !t.handler)
            continue;
        if (t.idle)
            catchUp(t, tick - 1);
        if (at - t.since < std::chrono::milliseconds(t.interval))
            continue;
        t.since = at;
        t.running = true;
        t.handler();
        t.running = false;
    }
}

} // namespace services
