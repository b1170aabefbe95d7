#pragma once

// Time that moves only when a test says so.

#include "screen/TimerClock.h"

#include <algorithm>

namespace testing_support {

class VirtualTime final : public screen::TimeSource {
public:
    screen::Nanos now() const override { return m_now; }
    void set(screen::Nanos t) { m_now = t; }
    void advance(screen::Nanos by) { m_now += by; }

private:
    screen::Nanos m_now{1'000'000'000};
};

// Moves time forward in small steps, polling the clock as the event loop would, until
// `until` or until stop() says so.
template <typename Stop>
void runClock(VirtualTime& time, screen::TimerClock& clock, screen::Nanos until, Stop stop)
{
    constexpr screen::Nanos step{1'000'000};
    while (time.now() < until && !stop()) {
        time.set(std::min(time.now() + step, until));
        clock.poll();
    }
}

inline void runClock(VirtualTime& time, screen::TimerClock& clock, screen::Nanos until)
{
    runClock(time, clock, until, [] { return false; });
}

} // namespace testing_support
