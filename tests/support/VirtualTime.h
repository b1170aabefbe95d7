#pragma once

// Time that moves only when a test says so.

#include "services/TimerClock.h"

#include <algorithm>
#include <optional>

namespace testing_support {

class VirtualTime final : public services::TimeSource {
public:
    services::Nanos now() const override { return m_now; }
    void set(services::Nanos t) { m_now = t; }
    void advance(services::Nanos by) { m_now += by; }

private:
    services::Nanos m_now{1'000'000'000};
};

// Moves time forward in small steps, polling the clock as the event loop would, until
// `until` or until stop() says so.
template <typename Stop>
void runClock(VirtualTime& time, services::TimerClock& clock, services::Nanos until, Stop stop)
{
    constexpr services::Nanos step{1'000'000};
    while (time.now() < until && !stop()) {
        time.set(std::min(time.now() + step, until));
        clock.poll();
    }
}

inline void runClock(VirtualTime& time, services::TimerClock& clock, services::Nanos until)
{
    runClock(time, clock, until, [] { return false; });
}

// Moves time straight to each system tick the clock names in nextDue() and polls it there,
// as the program's driver does, until `until` or until stop() says so. Returns how many
// times the clock was woken.
template <typename Stop>
int runSleepingClock(VirtualTime& time, services::TimerClock& clock, services::Nanos until, Stop stop)
{
    int wakes = 0;
    while (!stop()) {
        const std::optional<services::Nanos> due = clock.nextDue();
        if (!due || *due > until) {
            time.set(std::max(time.now(), until));
            break;
        }
        time.set(std::max(time.now(), *due));
        ++wakes;
        clock.poll();
    }
    return wakes;
}

inline int runSleepingClock(VirtualTime& time, services::TimerClock& clock, services::Nanos until)
{
    return runSleepingClock(time, clock, until, [] { return false; });
}

} // namespace testing_support
