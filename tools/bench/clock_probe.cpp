// The 64 Hz system clock on the real Qt driver: for ten seconds a 1 ms timer, which ticks
// once per system tick, notes the time of each tick. Prints the mean and extreme intervals
// between ticks, how late the ticks ran against their ideal times (origin + k system ticks)
// and how far the last one had drifted. Then the sleeping clock: a 1000 ms timer alone,
// the clock woken only for its ticks, for as long again; prints on which system ticks it
// ticked, how late, how far the last had drifted and how often the main thread woke.
//
//   horserace_clock_probe [seconds]

#include "screen/qt/QtTimerDriver.h"
#include "services/TimerClock.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double toMs(services::Nanos d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Context switches of the calling thread so far, voluntary and not: each is a wakeup.
long long mainThreadSwitches()
{
    std::ifstream status("/proc/thread-self/status");
    long long total = 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stoll(line.substr(line.find(':') + 1));
    }
    return total;
}

// A 1000 ms timer alone on a clock that wakes only for it. Its interval is exactly 64 system
// ticks, so it ticks on every 64th of them, counted from the first.
int sleeping(QApplication& application, int seconds)
{
    services::SteadyTime time;
    const services::Nanos origin = time.now();
    services::TimerClock clock(time);
    std::vector<services::Nanos> ticks;
    clock.setInterval(services::TimerId::GateDelay, 1000);
    clock.setHandler(services::TimerId::GateDelay, [&] { ticks.push_back(time.now()); });
    clock.setEnabled(services::TimerId::GateDelay, true);
    screen::QtTimerDriver driver(clock, time);
    driver.start();
    const long long switchesBefore = mainThreadSwitches();
    QTimer::singleShot(std::chrono::milliseconds(seconds * 1000 + 8), Qt::PreciseTimer, &application,
                       &QCoreApplication::quit);
    QApplication::exec();
    const long long wakeups = mainThreadSwitches() - switchesBefore;

    if (ticks.empty()) {
        std::printf("sleeping clock: no tick in %d s\n", seconds);
        return 1;
    }
    const auto tick = services::TimerClock::kSystemTick;
    const long long first = (ticks.front() - origin) / tick;
    bool everySixtyFourth = true;
    services::Nanos latest{0};
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const long long due = first + static_cast<long long>(k) * 64;
        everySixtyFourth = everySixtyFourth && (ticks[k] - origin) / tick == due;
        latest = std::max<services::Nanos>(latest, ticks[k] - (origin + due * tick));
    }
    const long long last = first + static_cast<long long>(ticks.size() - 1) * 64;
    std::printf("sleeping clock, a 1000 ms timer alone: %zu ticks in %d s, %s from system tick %lld\n", ticks.size(),
                seconds, everySixtyFourth ? "on every 64th system tick" : "NOT on every 64th system tick", first);
    std::printf("  worst lateness %.3f ms; drift of the last tick: %+.3f ms (goal within one tick)\n", toMs(latest),
                toMs(ticks.back() - (origin + last * tick)));
    std::printf("  main thread woken %lld times (%.1f a second; the ticking clock: 64)\n", wakeups,
                static_cast<double>(wakeups) / seconds);
    return 0;
}

// A 1 ms timer on a clock that ticks on every system tick.
int ticking(QApplication& application, int seconds)
{
    services::SteadyTime time;
    // The clock takes its origin on construction; this is read just before.
    const services::Nanos origin = time.now();
    services::TimerClock clock(time);
    std::vector<services::Nanos> ticks;
    ticks.reserve(static_cast<std::size_t>(seconds) * 70);
    clock.setInterval(services::TimerId::Movement, 1);
    clock.setHandler(services::TimerId::Movement, [&] { ticks.push_back(time.now()); });
    clock.setEnabled(services::TimerId::Movement, true);
    screen::QtTimerDriver driver(clock, time);
    driver.start();
    // Half a tick past the last whole one, so the run ends between ticks.
    QTimer::singleShot(std::chrono::milliseconds(seconds * 1000 + 8), Qt::PreciseTimer, &application,
                       &QCoreApplication::quit);
    QApplication::exec();

    if (ticks.size() < 2) {
        std::printf("clock: fewer than two ticks in %d s\n", seconds);
        return 1;
    }
    const auto tick = services::TimerClock::kSystemTick;
    services::Nanos shortest = ticks[1] - ticks[0];
    services::Nanos longest = shortest;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        shortest = std::min(shortest, ticks[i] - ticks[i - 1]);
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    }
    // Tick k is due at origin + k ticks; the handler's k-th call is for tick k unless ticks
    // were lost, which shows as lateness of a tick or more.
    services::Nanos lateSum{0};
    services::Nanos latest{0};
    for (std::size_t k = 1; k <= ticks.size(); ++k) {
        const services::Nanos late = ticks[k - 1] - (origin + static_cast<long long>(k) * tick);
        lateSum += late;
        latest = std::max(latest, late);
    }
    const auto count = static_cast<long long>(ticks.size());
    const services::Nanos drift = ticks.back() - (origin + count * tick);
    const long long due = (ticks.back() - origin) / tick;

    std::printf("system tick mean: %.4f ms over %lld ticks in %d s (goal 15.625 ms)\n",
                toMs(ticks.back() - ticks.front()) / static_cast<double>(count - 1), count, seconds);
    std::printf("system tick worst interval: %.3f ms (shortest %.3f ms)\n", toMs(longest), toMs(shortest));
    std::printf("tick lateness after its due time: mean %.3f ms, worst %.3f ms\n",
                toMs(lateSum) / static_cast<double>(count), toMs(latest));
    std::printf("ticks lost: %lld\n", due - count);
    std::printf("drift after %d s: %+.3f ms (goal within one tick, 15.625 ms)\n", seconds, toMs(drift));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The game's application type, so the timers run on the same event dispatcher.
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Each run's clock and driver are gone before the next starts.
    const int status = ticking(application, seconds);
    return status != 0 ? status : sleeping(application, seconds);
}
