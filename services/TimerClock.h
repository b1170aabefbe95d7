#pragma once

// The window timers, served by one system clock that ticks 64 times a second at fixed
// absolute times. The race was tuned on this tick: a 1 ms or 10 ms timer ticks at most once
// per system tick, and a long timer fires on the first system tick at or after it falls due.
//
// A timer whose ticks would change nothing can be marked idle by whoever owns it. The clock
// then sleeps through its ticks while keeping its count as though they ran, and wakes only
// for the system ticks on which some timer that matters falls due: a still game costs no
// wakeups at all.
//
// The clock is pure C++ and reads the time through TimeSource, so tests run it on virtual
// time; in the program QtTimerDriver calls poll() at the times nextDue() names.

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace services {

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

// The timers by their role in the race, in the order a system tick serves them.
enum class TimerId { Movement, FinishCheck, PaceRule, GateDelay };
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

    // An idle timer's ticks are known to change nothing until it is marked busy again, so
    // the clock need not wake for them. Its count goes on meanwhile: once busy, it ticks on
    // the system ticks it would have ticked on had it never been idle. Whenever the clock
    // does run a system tick, an idle timer that is due ticks too.
    void setIdle(TimerId timer, bool idle);

    // Called after every change that may move nextDue(): the driver arms itself again.
    void setRescheduled(std::function<void()> rescheduled) { m_rescheduled = std::move(rescheduled); }

    // Runs the latest system tick that has fallen due, once. Ticks missed in between are not
    // replayed. Safe to call from inside a handler (a message box's event loop does): the
    // handler that is waiting is skipped, the others tick.
    void poll();

    // The time of the first system tick after now.
    Nanos nextTick() const;

    // The time of the first system tick still to run on which a timer that is enabled, busy
    // and not waiting in its handler falls due; nothing while every timer is off or idle.
    // It may lie in the past when a tick is late.
    std::optional<Nanos> nextDue() const;

private:
    struct Timer {
        int interval = 0;
        bool enabled = false;
        bool running = false;
        bool idle = false;
        // When the timer was enabled or last ticked: its interval counts from here.
        Nanos since{};
        std::function<void()> handler;
    };

    Timer& slot(TimerId timer) { return m_timers[static_cast<std::size_t>(timer)]; }
    const Timer& slot(TimerId timer) const { return m_timers[static_cast<std::size_t>(timer)]; }
    void runSystemTick(long long tick);
    void rescheduled() const;
    // The first system tick on which the timer's interval has passed since it last counted.
    long long firstDueTick(const Timer& t) const;
    // Counts the ticks an idle timer would have had up to system tick `tick`.
    void catchUp(Timer& t, long long tick) const;

    const TimeSource& m_time;
    Nanos m_origin;
    long long m_lastTick = 0;
    std::array<Timer, kTimerCount> m_timers{};
    std::function<void()> m_rescheduled;
};

} // namespace services
