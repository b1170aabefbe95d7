// The system-tick clock that serves the four timers.

#include "services/TimerClock.h"
#include "support/VirtualTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using services::Nanos;
using services::TimerClock;
using services::TimerId;
using ::testing::ElementsAre;
using testing_support::runClock;
using testing_support::VirtualTime;

// A tick of 15.625 ms is a whole 15,625,000 ns, so multiples of it are exact: 64 ticks make one
// second and 576 make 9000 ms. The expected counts below rest on that.
constexpr Nanos kTick = TimerClock::kSystemTick;

class TimerClockTest : public ::testing::Test {
protected:
    // Declared before the clock because members are built in this order and the clock is
    // constructed from it.
    VirtualTime time;
    TimerClock clock{time};
    std::array<int, 4> ticks{};
    std::vector<std::string> order;

    TimerClockTest()
    {
        // Each handler keeps its own copy of i, since it runs long after the loop has ended. It
        // records twice: ticks tells how often a timer ran, order tells in what sequence. A test
        // that sets its own handler for a timer replaces this one, and count() then stays at 0 for
        // that timer.
        for (int i = 0; i < 4; ++i) {
            clock.setHandler(static_cast<TimerId>(i), [this, i] {
                ++ticks[i];
                constexpr const char* names[] = {"Movement", "FinishCheck", "PaceRule", "GateDelay"};
                order.push_back(names[i]);
            });
        }
    }

    // Sets the interval while the timer is still off, so that its count starts at the moment of
    // enabling with the interval already in place.
    void enable(TimerId t, int interval)
    {
        clock.setInterval(t, interval);
        clock.setEnabled(t, true);
    }

    int count(TimerId t) const { return ticks[static_cast<std::size_t>(t)]; }

    // The time of system tick k.
    Nanos tickTime(long long k) const { return Nanos(1s) + k * kTick; }
};

// All three intervals are shorter than 15.625 ms, so each timer is due again by the next system
// tick and cannot run more often than that. Tick 64 falls exactly on the end of the second and has
// to be included for the count to be 64.
TEST_F(TimerClockTest, ShortTimersTickOncePerSystemTickSixtyFourTimesASecond)
{
    enable(TimerId::Movement, 1);
    enable(TimerId::FinishCheck, 10);
    enable(TimerId::PaceRule, 15);
    runClock(time, clock, time.now() + 1s);
    EXPECT_EQ(count(TimerId::Movement), 64);
    EXPECT_EQ(count(TimerId::FinishCheck), 64);
    EXPECT_EQ(count(TimerId::PaceRule), 64);
}

TEST_F(TimerClockTest, ATimerLongerThanATickTicksOnTheFirstSystemTickItsIntervalHasPassed)
{
    enable(TimerId::Movement, 20); // two system ticks per tick: 15.625 < 20 <= 31.25
    runClock(time, clock, time.now() + 1s);
    EXPECT_EQ(count(TimerId::Movement), 32);
}

// The offset past system tick 10 at which the delay is enabled, and the system tick it must then
// fire on.
struct PhaseCase {
    Nanos enabledAfterTick;
    long long firesOnTick;
};

class DelayTest : public TimerClockTest, public ::testing::WithParamInterface<PhaseCase> {};

// 9000 ms is exactly 576 system ticks.
TEST_P(DelayTest, TheGateDelayFiresOnTheFirstSystemTickAtOrAfterItIsDue)
{
    // The poll uses up the ticks to 10 first, so the delay starts from a clock that is up to date.
    // Enabled exactly on tick 10, it is due exactly on tick 586. Enabled 1 ns later, it is due 1
    // ns after tick 586 and has to wait for 587, as does one enabled up to 15 ms late, still short
    // of a whole tick.
    time.set(tickTime(10) + GetParam().enabledAfterTick);
    clock.poll();
    enable(TimerId::GateDelay, 9000);
    const long long expected = GetParam().firesOnTick;
    // Stopping 1 ns short of the expected tick proves that the delay is not early; the single poll
    // on the tick proves that it is not late.
    runClock(time, clock, tickTime(expected) - 1ns);
    EXPECT_EQ(count(TimerId::GateDelay), 0);
    time.set(tickTime(expected));
    clock.poll();
    EXPECT_EQ(count(TimerId::GateDelay), 1);
}

INSTANTIATE_TEST_SUITE_P(Phases, DelayTest,
                         ::testing::Values(PhaseCase{0ns, 10 + 576}, PhaseCase{1ns, 10 + 577}, PhaseCase{3ms, 10 + 577},
                                           PhaseCase{15ms, 10 + 577}));

TEST_F(TimerClockTest, TimersDueOnOneSystemTickTickInTheirFixedOrder)
{
    // Enabled in a scrambled order, so that a clock which ran timers in the order of enabling
    // would fail.
    for (TimerId t : {TimerId::GateDelay, TimerId::FinishCheck, TimerId::PaceRule, TimerId::Movement})
        enable(t, 1);
    time.set(tickTime(1));
    clock.poll();
    EXPECT_THAT(order, ElementsAre("Movement", "FinishCheck", "PaceRule", "GateDelay"));
}

TEST_F(TimerClockTest, MissedSystemTicksAreNotReplayed)
{
    enable(TimerId::Movement, 1);
    time.set(tickTime(1));
    clock.poll();
    // Ticks 2 to 40 have passed unpolled and together give one tick of the timer. The second poll
    // at the same instant adds none, hence 2 in all, and the clock goes on from tick 41.
    time.set(tickTime(40) + 1ms); // a busy machine
    clock.poll();
    clock.poll();
    EXPECT_EQ(count(TimerId::Movement), 2);
    EXPECT_EQ(clock.nextTick(), tickTime(41));
}

TEST_F(TimerClockTest, WritingTheIntervalNeverEnablesATimer)
{
    clock.setInterval(TimerId::Movement, 10);
    runClock(time, clock, time.now() + 100ms);
    clock.setInterval(TimerId::Movement, 1);
    runClock(time, clock, time.now() + 100ms);
    EXPECT_EQ(count(TimerId::Movement), 0);
    EXPECT_FALSE(clock.enabled(TimerId::Movement));
}

TEST_F(TimerClockTest, RewritingTheSameIntervalLeavesTheCountUndisturbedAndANewOneRestartsIt)
{
    enable(TimerId::PaceRule, 100);
    enable(TimerId::GateDelay, 100);
    // Both are due at 100 ms; only the gate delay's interval really changes halfway.
    runClock(time, clock, time.now() + 50ms);
    // Writing 100 over 100 would count as no change, so the gate delay goes by way of 99 to
    // restart. The pace rule stays due at 100 ms and ticks on system tick 7, at 109.375 ms, just
    // before the check at 110 ms. The gate delay is now due at 150 ms and ticks on system tick 10,
    // at 156.25 ms, before the check at 160 ms.
    clock.setInterval(TimerId::PaceRule, 100);
    clock.setInterval(TimerId::GateDelay, 99);
    clock.setInterval(TimerId::GateDelay, 100);
    runClock(time, clock, time.now() + 60ms);
    EXPECT_EQ(count(TimerId::PaceRule), 1);
    EXPECT_EQ(count(TimerId::GateDelay), 0);
    runClock(time, clock, time.now() + 50ms);
    EXPECT_EQ(count(TimerId::GateDelay), 1);
}

TEST_F(TimerClockTest, ADisabledTimerStopsTicking)
{
    enable(TimerId::FinishCheck, 1);
    runClock(time, clock, time.now() + 100ms);
    const int before = count(TimerId::FinishCheck);
    clock.setEnabled(TimerId::FinishCheck, false);
    runClock(time, clock, time.now() + 100ms);
    EXPECT_EQ(count(TimerId::FinishCheck), before);
}

TEST_F(TimerClockTest, SystemTicksStayOnTheirAbsoluteTimesWithoutDrift)
{
    // No timer is enabled here: nextTick() gives the next point of the grid regardless of timers,
    // unlike nextDue().
    std::vector<Nanos> due;
    // Poll late by an uneven amount each time, as a real event loop would.
    for (int i = 0; i < 640; ++i) {
        const Nanos next = clock.nextTick();
        due.push_back(next);
        // The lateness stays under 3 ms, well below a tick, so no tick is missed. Were the next
        // tick counted from the late poll, the error would add up and show in the comparison with
        // tickTime.
        time.set(next + Nanos((i * 7919) % 3'000'000));
        clock.poll();
    }
    for (std::size_t i = 0; i < due.size(); ++i)
        ASSERT_EQ(due[i], tickTime(static_cast<long long>(i) + 1)) << "tick " << i;
}

// A handler that waits in a message box: the box's event loop goes on polling the clock.
TEST_F(TimerClockTest, AHandlerWaitingInAMessageBoxIsNotStartedAgainWhileTheOthersTick)
{
    int entered = 0;
    int depth = 0;
    int maxDepth = 0;
    int paceRuleDuringWait = 0;
    // This handler replaces the fixture's counting one, so entered stands in for count(). Only the
    // first call waits; depth would reach 2 if a poll from inside the wait started the handler
    // again.
    clock.setHandler(TimerId::FinishCheck, [&] {
        ++entered;
        maxDepth = std::max(maxDepth, ++depth);
        if (entered == 1) {
            const int before = count(TimerId::PaceRule);
            // The wait begins on tick 1, and its 500 ms cover ticks 2 to 33, which are the 32
            // ticks expected of the pace rule. The finish check comes before the pace rule in the
            // fixed order, so the pace rule has not yet run for tick 1 at this point.
            runClock(time, clock, time.now() + 500ms);
            paceRuleDuringWait = count(TimerId::PaceRule) - before;
        }
        --depth;
    });
    enable(TimerId::FinishCheck, 1);
    enable(TimerId::PaceRule, 1);
    time.set(tickTime(1));
    clock.poll();

    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(paceRuleDuringWait, 32);
    // The finish check ticked only once: the ticks that fell due while it waited found it busy.
    EXPECT_EQ(entered, 1);
    // The tick that opened the box is stale when it returns: the pace rule does not tick for it
    // on top of the 32 ticks it had meanwhile.
    EXPECT_EQ(count(TimerId::PaceRule), 32);

    // From tick 33, 20 ms reach tick 34 but not 35, so the finish check, free again, runs exactly
    // once more.
    runClock(time, clock, time.now() + 20ms);
    EXPECT_EQ(entered, 2);
}

// --- sleeping through idle ticks -----------------------------------------------------

TEST_F(TimerClockTest, NothingIsDueWhileEveryTimerIsOffOrIdle)
{
    // An empty result means that there is nothing to wake for, so a driver may sleep until a
    // change is announced.
    EXPECT_EQ(clock.nextDue(), std::nullopt);
    enable(TimerId::FinishCheck, 1);
    enable(TimerId::PaceRule, 1);
    clock.setIdle(TimerId::FinishCheck, true);
    clock.setIdle(TimerId::PaceRule, true);
    EXPECT_EQ(clock.nextDue(), std::nullopt);
    clock.setIdle(TimerId::PaceRule, false);
    EXPECT_EQ(clock.nextDue(), tickTime(1));
}

TEST_F(TimerClockTest, WithTheShortTimersIdleTheNextDueTickIsTheOneTheGateDelayFiresOn)
{
    enable(TimerId::FinishCheck, 1);
    enable(TimerId::PaceRule, 1);
    time.set(tickTime(3));
    clock.poll();
    clock.setIdle(TimerId::FinishCheck, true);
    clock.setIdle(TimerId::PaceRule, true);
    time.set(tickTime(7) + 3ms);
    // Enabled 3 ms after tick 7, the delay is due 3 ms after tick 583 and so fires on 584, which
    // is 7 + 577. Its next count starts exactly on that tick and needs only 576 more.
    enable(TimerId::GateDelay, 9000);
    EXPECT_EQ(clock.nextDue(), tickTime(7 + 577));

    // Woken there, the idle timers that are due tick with it, in their order.
    order.clear();
    time.set(*clock.nextDue());
    clock.poll();
    EXPECT_THAT(order, ElementsAre("FinishCheck", "PaceRule", "GateDelay"));
    EXPECT_EQ(clock.nextDue(), tickTime(7 + 577 + 576)) << "the finish check and the pace rule are still idle";
}

TEST_F(TimerClockTest, ATimerWaitingInItsHandlerIsNotDue)
{
    std::optional<Nanos> dueWhileWaiting;
    // Asked from inside the handler, the only enabled timer is busy and could not be started, so
    // there is no tick to wake for. Once the handler has returned, the timer is due again on the
    // next tick.
    clock.setHandler(TimerId::FinishCheck, [&] { dueWhileWaiting = clock.nextDue(); });
    enable(TimerId::FinishCheck, 1);
    time.set(tickTime(1));
    clock.poll();
    EXPECT_EQ(dueWhileWaiting, std::nullopt);
    EXPECT_EQ(clock.nextDue(), tickTime(2));
}

TEST_F(TimerClockTest, ALateTickIsDueAtOnceButNoEarlierThanTheNextOneNotYetRun)
{
    enable(TimerId::Movement, 1);
    time.set(tickTime(1));
    clock.poll();
    // The time moves on without a poll, so the answer has to come from the present time and not
    // from the last tick run.
    time.set(tickTime(5) + 2ms);
    EXPECT_EQ(clock.nextDue(), tickTime(6)) << "ticks 2 to 5 are gone, not replayed";
    time.set(tickTime(6));
    EXPECT_EQ(clock.nextDue(), tickTime(6)) << "a tick falling on now is still to run";
}

TEST_F(TimerClockTest, EveryChangeThatMayMoveTheNextDueTickIsAnnounced)
{
    int announced = 0;
    clock.setRescheduled([&] { ++announced; });
    // Announced although the timer is off. The total of 5 is made up of the new interval,
    // enabling, going idle, becoming busy and disabling; the repeated interval and the repeated
    // idle are silent.
    clock.setInterval(TimerId::Movement, 10);
    EXPECT_EQ(announced, 1);
    clock.setInterval(TimerId::Movement, 10);
    EXPECT_EQ(announced, 1) << "the same interval again changes nothing";
    clock.setEnabled(TimerId::Movement, true);
    clock.setIdle(TimerId::Movement, true);
    clock.setIdle(TimerId::Movement, true);
    clock.setIdle(TimerId::Movement, false);
    clock.setEnabled(TimerId::Movement, false);
    EXPECT_EQ(announced, 5);
}

// A timer idle for a while ticks afterwards on the same system ticks whether the clock was
// polled all along or slept, alone or woken now and then by another timer.
struct IdleCase {
    int interval;
    bool anotherBusy; // the gate delay ticks every 70 ms throughout
};

class IdleCountTest : public ::testing::TestWithParam<IdleCase> {};

// Runs the same schedule twice, polled throughout and sleeping, and compares the system ticks on
// which the timer runs after its idle spell.
TEST_P(IdleCountTest, AnIdleTimerGoesOnCountingAndTicksOnTheSameSystemTicksOnceBusy)
{
    const auto ticksAfterwards = [](bool sleeping) {
        VirtualTime time;
        TimerClock clock(time);
        // By system tick: the clock polled every millisecond runs a tick up to 1 ms late.
        std::vector<long long> ticks;
        const Nanos origin = time.now();
        // The division rounds down to the system tick, so a poll up to 1 ms late gives the same
        // number as one on time.
        clock.setHandler(TimerId::Movement, [&] { ticks.push_back((time.now() - origin) / kTick); });
        clock.setHandler(TimerId::GateDelay, [] {});
        const auto run = [&](Nanos span) {
            if (sleeping)
                runSleepingClock(time, clock, time.now() + span);
            else
                runClock(time, clock, time.now() + span);
        };
        if (GetParam().anotherBusy) {
            clock.setInterval(TimerId::GateDelay, 70);
            clock.setEnabled(TimerId::GateDelay, true);
        }
        // Moves off the grid, so that the timer's count does not start on a system tick.
        time.advance(7ms);
        clock.setInterval(TimerId::Movement, GetParam().interval);
        clock.setEnabled(TimerId::Movement, true);
        run(100ms);
        clock.setIdle(TimerId::Movement, true);
        run(333ms);
        clock.setIdle(TimerId::Movement, false);
        // Ticks made before or during the idle spell are dropped: a sleeping clock may skip idle
        // ones, and only those after it must agree. With 333 ms, enabled at 7 ms, the timer is due
        // at 340 ms and its turn comes on tick 22 while idle. The next is tick 44, at 687.5 ms,
        // and the sleeping clock must arrive at it too without having been woken for 22.
        ticks.clear();
        run(500ms);
        return ticks;
    };
    const std::vector<long long> polledAllAlong = ticksAfterwards(false);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(polledAllAlong.empty());
    EXPECT_THAT(ticksAfterwards(true), ::testing::ElementsAreArray(polledAllAlong));
}

INSTANTIATE_TEST_SUITE_P(Intervals, IdleCountTest,
                         ::testing::Values(IdleCase{1, false}, IdleCase{16, false}, IdleCase{20, false},
                                           IdleCase{40, false}, IdleCase{333, false}, IdleCase{1, true},
                                           IdleCase{16, true}, IdleCase{20, true}, IdleCase{40, true},
                                           IdleCase{333, true}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores; the interval and the flag together give names such as
                             // 20msAlone.
                             return std::to_string(info.param.interval) + "ms"
                                 + (info.param.anotherBusy ? "WokenByAnother" : "Alone");
                         });

} // namespace
