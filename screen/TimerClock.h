#pragma once

// The window timers, served by one system clock that ticks 64 times a second at fixed
// absolute times. The race was tuned on this tick: a 1 ms or 10 ms timer ticks at most once
// per system tick, and a long timer fires on the first system tick at or after it falls due.
//
// The clock is pure C++ and reads the time through TimeSource, so tests run it on virtual
// time; in the program QtTimerDriver calls poll() at each system tick.

#include <array>
#include <chrono>
#include <functional>

namespace screen {

using Nanos = std::chrono::nanoseconds;

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual Nanos now() const = 0;
};

// Monotonic time for the running program.
class SteadyTime final : public TimeSource {
public:
    Nanos now() const override;
};

enum class TimerId { Timer1, Timer2, Timer3, Timer4 };
constexpr int kTimerCount = 4;

class TimerClock {
public:
    static constexpr Nanos kSystemTick{15'625'000};

    // The first system tick falls one period after construction.
    explicit TimerClock(const TimeSource& time);

    void setHandler(TimerId timer, std::function<void()> handler);

    // Changing the interval of an enabled timer restarts its count; writing the interval it
    // already has changes nothing. Neither enables the timer.
    void setInterval(TimerId timer, int milliseconds);
    void setEnabled(TimerId timer, bool enabled);
    int interval(TimerId timer) const { return slot(timer).interval; }
    bool enabled(TimerId timer) const { return slot(timer).enabled; }

    // Runs the latest system tick that has fallen due, once. Ticks missed in between are not
    // replayed. Safe to call from inside a handler (a message box's event loop does): the
    // handler that is waiting is skipped, the others tick.
    void poll();

    // The time of the first system tick after now.
    Nanos nextTick() const;

private:
    struct Timer {
        int interval = 0;
        bool enabled = false;
        bool running = false;
        // When the timer was enabled or last ticked: its interval counts from here.
        Nanos since{};
        std::function<void()> handler;
    };

    Timer& slot(TimerId timer) { return m_timers[static_cast<std::size_t>(timer)]; }
    const Timer& slot(TimerId timer) const { return m_timers[static_cast<std::size_t>(timer)]; }
    void runSystemTick(long long tick);

    const TimeSource& m_time;
    Nanos m_origin;
    long long m_lastTick = 0;
    std::array<Timer, kTimerCount> m_timers{};
};

} // namespace screen
