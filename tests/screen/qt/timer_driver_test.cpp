// The clock on Qt's event loop in real time: a handler that waits in an event loop of its
// own, as in a message box, must not stop the other timers.

#include "screen/qt/QtTimerDriver.h"
#include "support/QtSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const bool kQt = testing_support::registerQtEnvironment();

TEST(TimerDriverTest, OtherTimersTickWhileAHandlerWaitsInANestedEventLoop)
{
    services::SteadyTime time;
    services::TimerClock clock(time);
    screen::QtTimerDriver driver(clock, time);
    int waits = 0;
    int reentered = 0;
    int ticksDuringWait = 0;
    int ticksAfter = 0;
    bool waiting = false;
    bool done = false;
    clock.setHandler(services::TimerId::FinishCheck, [&] {
        if (waiting)
            ++reentered;
        if (waits++ > 0)
            return;
        waiting = true;
        QEventLoop box;
        QTimer::singleShot(300, &box, &QEventLoop::quit);
        box.exec();
        waiting = false;
    });
    clock.setHandler(services::TimerId::PaceRule, [&] {
        if (waiting)
            ++ticksDuringWait;
        else if (waits > 0 && ++ticksAfter == 3)
            done = true;
    });
    for (auto t : {services::TimerId::FinishCheck, services::TimerId::PaceRule}) {
        clock.setInterval(t, 1);
        clock.setEnabled(t, true);
    }
    driver.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();

    // About 19 system ticks fall in 300 ms; a driver stalled by the wait would see none.
    EXPECT_GE(ticksDuringWait, 5);
    EXPECT_TRUE(done);
    EXPECT_EQ(reentered, 0) << "the waiting handler was started again";
    EXPECT_GT(waits, 1) << "its timer ticks again once it returns";
}

// Counted by the ticks of an idle timer: the clock runs them only on a system tick it was
// woken for.
TEST(TimerDriverTest, NoShotFiresWhileEveryTimerIsIdleAndAnEnabledTimerWakesItOnTheGrid)
{
    services::SteadyTime time;
    services::TimerClock clock(time);
    screen::QtTimerDriver driver(clock, time);
    const services::Nanos origin = time.now();
    int idleTicks = 0;
    std::vector<long long> gateTicks;
    clock.setHandler(services::TimerId::FinishCheck, [&] { ++idleTicks; });
    clock.setHandler(services::TimerId::GateDelay, [&] {
        gateTicks.push_back((time.now() - origin) / services::TimerClock::kSystemTick);
        clock.setEnabled(services::TimerId::GateDelay, false);
    });
    clock.setInterval(services::TimerId::FinishCheck, 1);
    clock.setEnabled(services::TimerId::FinishCheck, true);
    clock.setIdle(services::TimerId::FinishCheck, true);
    clock.setInterval(services::TimerId::GateDelay, 100);
    driver.start();

    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(300);
    EXPECT_EQ(idleTicks, 0);

    const services::Nanos enabledAt = time.now();
    clock.setEnabled(services::TimerId::GateDelay, true);
    const long long due
        = (enabledAt + 100ms - origin + services::TimerClock::kSystemTick - 1ns) / services::TimerClock::kSystemTick;
    runFor(400);
    ASSERT_EQ(gateTicks.size(), 1u);
    // A busy machine may run it late, never early.
    EXPECT_GE(gateTicks[0], due);
    EXPECT_EQ(idleTicks, 1) << "the idle timer ticks with the tick the clock woke for, and only then";
}

// On virtual time, the test fires the driver's shot as Qt fires a precise single shot: once
// the milliseconds it was armed for have passed, and no sooner. A race ticks on every system
// tick of 15.625 ms; each of them must take one wakeup, on the tick or less than a
// millisecond after it, where a shot that landed early would wake the program again for
// nothing.
TEST(TimerDriverTest, EverySystemTickOfARaceTakesOneWakeupOnTheTickOrJustAfter)
{
    testing_support::VirtualTime time;
    services::TimerClock clock(time);
    screen::QtTimerDriver driver(clock, time);
    const services::Nanos origin = time.now();
    QTimer* shot = driver.findChild<QTimer*>();
    ASSERT_NE(shot, nullptr);
    std::vector<services::Nanos> ticks;
    clock.setHandler(services::TimerId::Movement, [&] { ticks.push_back(time.now()); });
    clock.setInterval(services::TimerId::Movement, 1);
    clock.setEnabled(services::TimerId::Movement, true);
    driver.start();

    constexpr std::size_t kTicks = 64;
    int wakeups = 0;
    while (ticks.size() < kTicks && wakeups < static_cast<int>(4 * kTicks)) {
        ASSERT_TRUE(shot->isActive()) << "no shot armed after " << ticks.size() << " ticks";
        time.advance(std::chrono::milliseconds(shot->interval()));
        // A single shot is no longer active when it tells of its timeout.
        shot->stop();
        ASSERT_TRUE(QMetaObject::invokeMethod(shot, "timeout"));
        ++wakeups;
    }
    EXPECT_EQ(wakeups, static_cast<int>(kTicks)) << wakeups << " wakeups for " << ticks.size() << " ticks";
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const services::Nanos due = origin + static_cast<long long>(k + 1) * services::TimerClock::kSystemTick;
        EXPECT_GE(ticks[k], due) << "tick " << k + 1;
        EXPECT_LT(ticks[k], due + 1ms) << "tick " << k + 1;
    }
}

} // namespace
