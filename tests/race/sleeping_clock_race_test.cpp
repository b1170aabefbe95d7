// A whole race on the clock that sleeps through idle ticks, against the same race on a clock
// polled at every system tick: what the player can see and hear, and when, is the same.

#include "race/Race.h"
#include "support/Fakes.h"
#include "support/VirtualTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace testing_support;
using services::Nanos;
using services::TimerClock;

// The same draws whatever the time: the n-th draw of a run is always the same number.
class SequenceRandom final : public services::RandomSource {
public:
    explicit SequenceRandom(std::uint64_t seed)
        : m_state(seed)
    {
    }
    void randomize() override {}
    float rnd() override
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(m_state >> 40) * 0x1p-24f;
    }

private:
    std::uint64_t m_state;
};

// Every draw the same: the whole field moves as one and crosses the line together.
class SameDraws final : public services::RandomSource {
public:
    void randomize() override {}
    float rnd() override { return 0.5f; }
};

// Logs each cue played or stopped through the given function.
class LoggingPlayer final : public sound::CuePlayer {
public:
    explicit LoggingPlayer(std::function<void(const std::string&)> note)
        : m_note(std::move(note))
    {
    }
    void play(sound::Cue cue) override { m_note("play " + std::string(sound::setup(cue).name)); }
    void stop(sound::Cue cue) override { m_note("stop " + std::string(sound::setup(cue).name)); }

private:
    std::function<void(const std::string&)> m_note;
};

enum class Driver { EveryTick, Sleeping };

struct Scenario {
    const char* name;
    bool allTogether; // every runner draws alike, a dead heat of the whole field
    std::uint64_t seed;
    int pickBefore; // 0: no choice before Start
    int pickDuringFanfare; // 0: no change of mind
    Nanos boxOpen; // how long each message box stays open
    std::size_t winners; // with every runner drawing alike; 0: whatever the seeded draws give
};

void PrintTo(const Scenario& s, std::ostream* out)
{
    *out << s.name;
}

// One race with logging fakes: every scene change, cue, message and click is logged with
// its system tick.
class LoggedRace {
public:
    LoggedRace(Driver driver, const Scenario& s)
        : m_driver(driver)
        , m_random(s.allTogether ? static_cast<services::RandomSource&>(m_same) : m_sequence)
        , m_sequence(s.seed)
        , m_race({m_scene, m_clock, m_random, m_shell, m_cues})
    {
        m_scene.setObserver([this](std::size_t element, const screen::TwipRect&) {
            const screen::Element& e = screen::kLayout[element];
            note(std::string(screen::itemName(e.id.item)) + " " + std::to_string(e.id.index) + " left "
                 + std::to_string(m_scene.left(element)) + (m_scene.visible(element) ? " shown" : " hidden"));
        });
        m_shell.whileOpen = [this, s](const std::string& text) {
            note("message " + text);
            run(m_time.now() + s.boxOpen);
            note("OK");
        };
    }

    void play(const Scenario& s)
    {
        run(origin() + 700ms);
        if (s.pickBefore)
            click(s.pickBefore);
        // Between two system ticks, so the gate falls due between two as well.
        run(origin() + 1203ms);
        note("Start");
        m_race.pressStart();
        run(origin() + 4207ms);
        if (s.pickDuringFanfare)
            click(s.pickDuringFanfare);
        m_wakesBeforeGate = m_wakes;
        run(origin() + 60s, [this] { return m_race.phase() == race::Phase::Finished; });
        m_wakesAtVerdict = m_wakes;
        run(m_time.now() + 30s);
    }

    const std::vector<std::string>& events() const { return m_events; }
    const std::vector<std::string>& messages() const { return m_shell.messages; }
    int wakesBeforeGate() const { return m_wakesBeforeGate; }
    int wakesAfterVerdict() const { return m_wakes - m_wakesAtVerdict; }

private:
    Nanos origin() const { return 1s; }
    long long tick() const { return (m_time.now() - origin()) / TimerClock::kSystemTick; }

    void note(const std::string& what) { m_events.push_back(std::to_string(tick()) + " " + what); }
    void click(int runner)
    {
        note("choose " + std::to_string(runner));
        m_race.choose(runner);
    }

    void run(Nanos until)
    {
        run(until, [] { return false; });
    }
    template <typename Stop>
    void run(Nanos until, Stop stop)
    {
        if (m_driver == Driver::EveryTick) {
            runClock(m_time, m_clock, until, stop);
        } else {
            m_wakes += runSleepingClock(m_time, m_clock, until, stop);
        }
    }

    Driver m_driver;
    VirtualTime m_time;
    TimerClock m_clock{m_time};
    screen::SceneModel m_scene;
    SameDraws m_same;
    services::RandomSource& m_random;
    SequenceRandom m_sequence;
    FakeShell m_shell;
    LoggingPlayer m_cues{[this](const std::string& call) { note(call); }};
    race::Race m_race;
    std::vector<std::string> m_events;
    int m_wakes = 0;
    int m_wakesBeforeGate = 0;
    int m_wakesAtVerdict = 0;
};

class SleepingClockRaceTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SleepingClockRaceTest, EveryEventComesOnTheSameSystemTickAsWithAClockThatNeverSleeps)
{
    LoggedRace everyTick(Driver::EveryTick, GetParam());
    everyTick.play(GetParam());
    LoggedRace sleeping(Driver::Sleeping, GetParam());
    sleeping.play(GetParam());

    const std::size_t messages = everyTick.messages().size();
    ASSERT_TRUE(messages >= 2 && messages % 2 == 0) << "a winner and a verdict each time: " << messages;
    if (GetParam().winners) {
        ASSERT_EQ(messages, 2 * GetParam().winners) << "the scenario's race";
    }
    EXPECT_THAT(sleeping.events(), ::testing::ElementsAreArray(everyTick.events()));
}

TEST_P(SleepingClockRaceTest, TheClockWakesOnlyForTheFirstTickAndTheGateBeforeTheRaceAndNeverAfterTheVerdict)
{
    LoggedRace sleeping(Driver::Sleeping, GetParam());
    sleeping.play(GetParam());
    // The first system tick, when the finish check and the pace rule first look.
    EXPECT_EQ(sleeping.wakesBeforeGate(), 1);
    EXPECT_EQ(sleeping.wakesAfterVerdict(), 0);
}

INSTANTIATE_TEST_SUITE_P(Races, SleepingClockRaceTest,
                         ::testing::Values(Scenario{"ChoiceChangedDuringTheFanfare", false, 7, 3, 5, 400ms, 0},
                                           Scenario{"NoChoiceAndBoxesAnsweredAtOnce", false, 11, 0, 0, 0ms, 0},
                                           Scenario{"DeadHeatOfTheWholeField", true, 0, 4, 0, 250ms, 9}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
