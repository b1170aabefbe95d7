// The rules on virtual time with scripted draws.

#include "support/Announcements.h"
#include "support/RaceFixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace testing_support;
using services::TimerId;
using sound::Cue;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The largest float below 1, the highest value a draw from 0 up to but not including 1 can take.
// It shows that the top stride and the top factor are reached without spilling over into an eighth
// stride or a fourth factor.
constexpr float kLargestDraw = 1.0f - 0x1p-24f;
// Where every runner stands in the gate.
constexpr float kInTheGate = screen::kLayout[screen::runnerElement(1)].x;

class RaceTest : public RaceFixture {};

// --- the player's choice -------------------------------------------------------------

struct ChoiceCase {
    // Runners in the order they are chosen; an empty list means the player chose nobody.
    std::vector<int> clicks;
    int predicted; // 0: nobody
};

class ChoiceTest : public RaceFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, OnlyTheLastChosenRunnerIsPredicted)
{
    for (int n : GetParam().clicks)
        race.choose(n);
    // All nine runners are read, not just the last one chosen, so a mark left behind by an earlier
    // click fails. After clicks on 3 and 5, runner 3 must be back at 0 and runner 5 at 1.
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(race.pick(n), n == GetParam().predicted ? 1 : 0) << "runner " << n;
}

// The pair 5, 5 shows that choosing the same runner twice keeps the choice and does not switch it
// off.
INSTANTIATE_TEST_SUITE_P(Clicks, ChoiceTest,
                         ::testing::Values(ChoiceCase{{}, 0}, ChoiceCase{{3}, 3}, ChoiceCase{{3, 5}, 5},
                                           ChoiceCase{{5, 5}, 5}, ChoiceCase{{9, 1}, 1},
                                           ChoiceCase{{1, 2, 3, 4, 5, 6, 7, 8, 9}, 9}));

// --- start and the gate --------------------------------------------------------------

TEST_F(RaceTest, StartHidesItselfAndPlaysTheFanfare)
{
    race.pressStart();
    EXPECT_FALSE(startShown());
    // The whole call log is compared, so a gate or hoofbeat cue played too early would fail here
    // as well.
    EXPECT_THAT(cues.calls, ElementsAre("play fanfare"));
    EXPECT_TRUE(clock.enabled(TimerId::GateDelay));
    // The gate and the options stay up during the fanfare, because the player may still change the
    // choice until the gate opens.
    EXPECT_TRUE(gateShown());
    EXPECT_TRUE(optionShown(1));
}

TEST_F(RaceTest, GateOpensOnTheFirstSystemTickNineSecondsAfterStartWhateverThePlayerDoes)
{
    // Start a few milliseconds into a system tick, so the due time falls between ticks.
    advance(100ms);
    time.advance(3ms);
    const services::Nanos clicked = time.now();
    race.pressStart();

    // The player changes their mind during the fanfare; that counts, and moves nothing.
    advance(2s);
    race.choose(2);
    advance(3s);
    race.choose(8);

    // The delay counts from the click, but timers are served on system ticks only. The loop
    // therefore walks the tick grid up to the first tick that is not before the due time; a tick
    // exactly on it would count.
    const services::Nanos due = clicked + 9000ms;
    services::Nanos firstTick = clock.nextTick();
    while (firstTick < due)
        firstTick += services::TimerClock::kSystemTick;

    // One nanosecond short of that tick the gate must still be shut. The extra set and poll make
    // sure the clock is asked at exactly this moment, wherever the run before it took its last
    // step.
    runClock(time, clock, firstTick - 1ns);
    time.set(firstTick - 1ns);
    clock.poll();
    EXPECT_TRUE(gateShown());
    EXPECT_EQ(plays(Cue::Gate), 0);

    time.set(firstTick);
    clock.poll();
    EXPECT_EQ(plays(Cue::Gate), 1);
    EXPECT_EQ(plays(Cue::Hoofbeats), 1);
    EXPECT_FALSE(clock.enabled(TimerId::GateDelay));
    EXPECT_TRUE(clock.enabled(TimerId::Movement));
    for (int k = 0; k < screen::kGateBarCount; ++k)
        EXPECT_FALSE(scene.visible(screen::gateBarElement(k))) << "gate bar " << k;
    // With the options gone the choice is closed, so the picks read below are the ones the race is
    // judged by.
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_FALSE(optionShown(n)) << "option " << n;
    EXPECT_FALSE(startShown());
    // Runner 8 was chosen five seconds into the fanfare and replaces runner 2, chosen at two
    // seconds.
    EXPECT_EQ(race.pick(8), 1);
    EXPECT_EQ(race.pick(2), 0);

    // The gate delay fires once only.
    advance(20s);
    EXPECT_EQ(plays(Cue::Gate), 1);
    EXPECT_EQ(plays(Cue::Fanfare), 1);
}

TEST_F(RaceTest, NothingMovesAndNothingSoundsBeforeStart)
{
    // More than three times the gate delay, so a delay that was running without Start would have
    // shown itself.
    advance(30s);
    for (int n = 1; n <= screen::kRunnerCount; ++n) {
        EXPECT_EQ(scene.runnerLeft(n), kInTheGate);
        EXPECT_EQ(race.speed(n), 1.0f) << "the pace rule holds every factor at 1";
    }
    EXPECT_TRUE(cues.calls.empty());
    EXPECT_TRUE(shell.messages.empty());
}

// --- movement ------------------------------------------------------------------------

struct StrideCase {
    float draw;
    float stride;
};

class StrideTest : public RaceFixture, public ::testing::WithParamInterface<StrideCase> {};

// The expected strides follow one formula: the whole part of seven times the draw, plus one, times
// 5. A draw of 2.5/7 gives 2, then 3, then 15 twips. Runners go left, so the stride is taken off
// their position.
TEST_P(StrideTest, DrawBecomesAWholeStrideOfFiveToThirtyFiveTwips)
{
    race.applyPaceRule(); // every factor 1
    // One value serves all nine draws, so the whole field must move by the same amount.
    random.setFallback(GetParam().draw);
    race.moveRunners();
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(scene.runnerLeft(n), kInTheGate - GetParam().stride) << "runner " << n;
}

// The draws lie in the middle of each of the seven equal bands, where float rounding cannot tip
// them into the next one. The two ends of the range are added to pin the smallest and the largest
// stride.
INSTANTIATE_TEST_SUITE_P(Draws, StrideTest,
                         ::testing::Values(StrideCase{0.0f, 5}, StrideCase{0.5f / 7, 5}, StrideCase{1.5f / 7, 10},
                                           StrideCase{2.5f / 7, 15}, StrideCase{3.5f / 7, 20}, StrideCase{4.5f / 7, 25},
                                           StrideCase{5.5f / 7, 30}, StrideCase{6.5f / 7, 35},
                                           StrideCase{kLargestDraw, 35}));

TEST_F(RaceTest, EachRunnerDrawsItsOwnStrideInLaneOrderScaledByItsFactor)
{
    scene.setRunnerLeft(9, 4000); // past the stretch line
    // One scripted draw is enough: the other eight runners are still in the gate, and the pace
    // rule draws only for those past the stretch line.
    random.script({kLargestDraw}); // runner 9's factor: 3
    race.applyPaceRule();
    ASSERT_EQ(race.speed(9), 3.0f);

    // One draw for each lane, with different strides for the first seven, so drawing in another
    // order would put runners in the wrong places. Runner 9 draws the shortest stride, 5, and its
    // factor of 3 makes that 15: from 4000 to 3985.
    random.script({0.0f, 0.2f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 0.99f, 0.0f});
    race.moveRunners();
    const float expected[] = {kInTheGate - 5,  kInTheGate - 10, kInTheGate - 15, kInTheGate - 20, kInTheGate - 25,
                              kInTheGate - 30, kInTheGate - 35, kInTheGate - 35, 4000 - 3 * 5};
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(scene.runnerLeft(n), expected[n - 1]) << "runner " << n;
}

// The pace rule has not run here, so no factor has been set. The shortest stride is 5 twips, so a
// runner that stays put can only be held by its factor; movement relies on the pace rule having
// run first.
TEST_F(RaceTest, AnUnsetFactorMovesNobody)
{
    race.moveRunners();
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(scene.runnerLeft(n), kInTheGate);
}

// --- pace ----------------------------------------------------------------------------

struct PaceCase {
    float left;
    float draw;
    float factor;
    // Whether that position counts as past the stretch line at 4320, which takes a smaller x
    // because the field runs left.
    bool past;
};

class PaceTest : public RaceFixture, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceTest, PastTheStretchLineTheFactorIsRedrawnTheFieldQuickensAndTheCrowdCheers)
{
    const PaceCase& c = GetParam();
    scene.setRunnerLeft(4, c.left);
    random.setFallback(c.draw);
    race.applyPaceRule();
    EXPECT_EQ(race.speed(4), c.factor);
    // A single runner past the line is enough to shorten the movement interval for the whole
    // field, from 10 to 1.
    EXPECT_EQ(clock.interval(TimerId::Movement), c.past ? 1 : 10);
    EXPECT_EQ(plays(Cue::Cheer), c.past ? 1 : 0);
    EXPECT_EQ(race.cheered(), c.past ? 1 : 0);
    // Runner 5 never left the gate, so its factor stays at 1 even when the draw would have given
    // 3.
    EXPECT_EQ(race.speed(5), 1.0f);
}

// Standing exactly on 4320 is not past it; 4315, one shortest stride further, is. The factor is
// the whole part of three times the draw, plus one: 0.5 gives 1.5, then 1, then 2. The runner at
// -50 shows that the rule still holds left of the screen's edge.
INSTANTIATE_TEST_SUITE_P(Lines, PaceTest,
                         ::testing::Values(PaceCase{4320, 0.9f, 1, false}, PaceCase{4325, 0.9f, 1, false},
                                           PaceCase{4315, 0.0f, 1, true}, PaceCase{4315, 0.5f, 2, true},
                                           PaceCase{4315, kLargestDraw, 3, true}, PaceCase{-50, 0.4f, 2, true}));

TEST_F(RaceTest, TheCheerStartsOnceHoweverManyRunnersPassTheLine)
{
    scene.setRunnerLeft(2, 4300);
    scene.setRunnerLeft(6, 4200);
    race.applyPaceRule();
    EXPECT_EQ(plays(Cue::Cheer), 1);
    // Now all nine are past the line, and five more pace ticks must not start the cheer again.
    placeAll(3000);
    for (int i = 0; i < 5; ++i)
        race.applyPaceRule();
    EXPECT_EQ(plays(Cue::Cheer), 1);
    EXPECT_THAT(cues.calls, ElementsAre("play cheer"));
}

TEST_F(RaceTest, TheFactorIsRedrawnOnEveryPaceTick)
{
    scene.setRunnerLeft(1, 4000);
    // The last draw brings the factor down from 3 to 1: each tick replaces the old factor and does
    // not add to it, so a runner may slow down again.
    random.script({0.0f, 0.5f, 0.9f, 0.1f});
    std::vector<float> factors;
    for (int i = 0; i < 4; ++i) {
        race.applyPaceRule();
        factors.push_back(race.speed(1));
    }
    EXPECT_THAT(factors, ElementsAre(1, 2, 3, 1));
}

// --- the finish ----------------------------------------------------------------------

struct FinishCase {
    int chosen; // 0: no choice made
    int winner;
    float left;
    std::vector<std::string> messages;
};

class FinishTest : public RaceFixture, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, TheFirstNoseAcrossTheLineIsAnnouncedAndThePickJudged)
{
    const FinishCase& c = GetParam();
    if (c.chosen)
        race.choose(c.chosen);
    race.pressStart();
    // Calling the gate's handler directly skips the nine seconds, so no timer tick moves the
    // runners between here and the judging.
    race.gateDelayElapsed();
    // Past the stretch line but well short of the finish at 720, so only the runner placed next
    // can win.
    placeAll(2000);
    scene.setRunnerLeft(c.winner, c.left);
    race.judgeFinish();

    EXPECT_THAT(shell.messages, ElementsAreArray(c.messages));
    const bool finished = !c.messages.empty();
    EXPECT_EQ(quitShown(), finished);
    EXPECT_EQ(clock.enabled(TimerId::Movement), !finished);
    EXPECT_EQ(clock.enabled(TimerId::FinishCheck), !finished);
    // No pace tick has run in this test, yet a stop of the cheer is expected: the finish stops
    // both sounds without asking whether the cheer was ever started.
    EXPECT_EQ(stops(Cue::Hoofbeats), finished ? 1 : 0);
    EXPECT_EQ(stops(Cue::Cheer), finished ? 1 : 0);
    if (finished) {
        // The finish raises the winner's mark by one: from 1 to 2 if it was the pick, from 0 to 1
        // if it was not. After the finish a 1 on the winner therefore means a miss, not a choice.
        EXPECT_EQ(race.pick(c.winner), c.chosen == c.winner ? 2 : 1);
    }
}

// At 720 the nose is on the line and the race goes on, so no messages are expected; at 715 it is
// over. Making no choice is judged as a miss, like a wrong one.
INSTANTIATE_TEST_SUITE_P(Finishes, FinishTest,
                         ::testing::Values(FinishCase{7, 7, 720, {}},
                                           FinishCase{7, 7, 715, {"一着は７番でした。", "予想的中！"}},
                                           FinishCase{3, 7, 715, {"一着は７番でした。", "予想はずれ"}},
                                           FinishCase{0, 7, 715, {"一着は７番でした。", "予想はずれ"}},
                                           FinishCase{1, 1, 0, {"一着は１番でした。", "予想的中！"}},
                                           FinishCase{9, 9, -100, {"一着は９番でした。", "予想的中！"}},
                                           FinishCase{5, 2, 700, {"一着は２番でした。", "予想はずれ"}},
                                           FinishCase{3, 3, 715, {"一着は３番でした。", "予想的中！"}},
                                           FinishCase{8, 6, 715, {"一着は６番でした。", "予想はずれ"}},
                                           FinishCase{6, 8, 715, {"一着は８番でした。", "予想はずれ"}}));

// Writes each moment the rules tell into the same log as the messages they show.
class MomentLog final : public race::RaceListener {
public:
    // Keeps a reference and not a copy, so the log has to outlive the listener.
    explicit MomentLog(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void fanfareStarted() override { m_log.push_back("fanfare"); }
    void gateOpened() override { m_log.push_back("gate"); }
    void cheerStarted() override { m_log.push_back("cheer"); }
    void verdictGiven(const race::Result& r) override
    {
        m_log.push_back("verdict " + std::to_string(r.winner) + " picked " + std::to_string(r.picked)
                        + (r.hit ? " hit" : " missed"));
    }
    void finished() override { m_log.push_back("finished"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(RaceTest, TheListenerIsToldEachMomentOnceAndTheEndAfterTheLastVerdictOfADeadHeat)
{
    std::vector<std::string> log;
    MomentLog moments(log);
    race.addListener(moments);
    // Messages go into the same log as the moments, which lets the order between the two be
    // checked.
    shell.whileOpen = [&](const std::string& text) { log.push_back(text); };

    race.choose(5);
    race.pressStart();
    race.gateDelayElapsed();
    placeAll(2000);
    // Run twice with the field past the stretch line; the listener must hear of the cheer once.
    race.applyPaceRule();
    race.applyPaceRule();
    scene.setRunnerLeft(5, 700);
    scene.setRunnerLeft(2, 710);
    race.judgeFinish();

    // The listener gets each verdict after the winner's message and before the verdict's own.
    // Runner 2 comes first although runner 5 is further ahead, 700 against 710: winners are taken
    // by lane, not by distance.
    EXPECT_THAT(log,
                ElementsAre("fanfare", "gate", "cheer", "一着は２番でした。", "verdict 2 picked 5 missed", "予想はずれ",
                            "一着は５番でした。", "verdict 5 picked 5 hit", "予想的中！", "finished"));
    EXPECT_EQ(race.phase(), race::Phase::Finished);
}

TEST_F(RaceTest, ADeadHeatAnnouncesEachWinnerInLaneOrderWithItsOwnVerdict)
{
    race.choose(5);
    race.pressStart();
    race.gateDelayElapsed();
    placeAll(2000);
    scene.setRunnerLeft(5, 700);
    scene.setRunnerLeft(2, 710);
    std::vector<bool> quitShownAt;
    // Notes, for each of the four messages, whether Quit was already on the screen while it was
    // open.
    shell.whileOpen = [&](const std::string&) { quitShownAt.push_back(quitShown()); };

    race.judgeFinish();

    EXPECT_THAT(shell.messages, ElementsAre("一着は２番でした。", "予想はずれ", "一着は５番でした。", "予想的中！"));
    // Quit appears once the first winner's verdict has been read, so it is already there during
    // the second winner's pair. Code that takes a visible Quit as the end of the race would be too
    // early in a dead heat.
    EXPECT_THAT(quitShownAt, ElementsAre(false, false, true, true));
    // The sounds are stopped once for each winner, not once for each race.
    EXPECT_EQ(stops(Cue::Hoofbeats), 2);
    EXPECT_EQ(stops(Cue::Cheer), 2);
}

TEST_F(RaceTest, WhileTheWinnerIsShownTheFinishCheckWaitsAndThePaceRuleMovesNobody)
{
    race.pressStart();
    // Just past the nine-second delay, so the gate is open and the movement timer is running.
    advance(9100ms);
    placeAll(3000);
    scene.setRunnerLeft(4, 710);
    int paceDrawsWhileOpen = 0;
    bool movedWhileOpen = false;
    // Time passes only while the winner's message is open; the verdict's message returns at once.
    shell.whileOpen = [&](const std::string& text) {
        if (text != kWinnerTexts[4])
            return;
        // Ten places, so that the runner's number is the index; place 0 is not used.
        std::array<float, 10> shown{};
        for (int n = 1; n <= screen::kRunnerCount; ++n)
            shown[n] = scene.runnerLeft(n);
        const int before = random.draws;
        // Runs the clock from inside the open message, so its timers fire while the finish check
        // that opened it has not yet returned.
        advance(2s); // the player reads the message
        paceDrawsWhileOpen = random.draws - before;
        for (int n = 1; n <= screen::kRunnerCount; ++n)
            movedWhileOpen = movedWhileOpen || scene.runnerLeft(n) != shown[n];
    };

    advance(100ms);

    // A single pair: runner 4 stays past the line for the whole two seconds, and a finish check
    // that did not wait would announce it again.
    EXPECT_THAT(shell.messages, ElementsAre("一着は４番でした。", "予想はずれ"));
    // Nine runners past the stretch line redraw their factors on each of the 128 pace
    // ticks meanwhile.
    EXPECT_EQ(paceDrawsWhileOpen, 9 * 128);
    EXPECT_FALSE(movedWhileOpen);
}

TEST_F(RaceTest, AfterTheFinishThePaceRuleRunsOnButNothingMovesAgain)
{
    race.pressStart();
    advance(9100ms);
    placeAll(1000);
    scene.setRunnerLeft(3, 600);
    advance(100ms);
    ASSERT_TRUE(quitShown());
    std::array<float, 10> stopped{};
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        stopped[n] = scene.runnerLeft(n);

    advance(10s);

    // The pace rule keeps the interval at its quick value while the timer stays off, so setting
    // the interval must not switch the timer back on.
    EXPECT_EQ(clock.interval(TimerId::Movement), 1);
    EXPECT_FALSE(clock.enabled(TimerId::Movement));
    // Runner 3 is still past the line for these ten seconds, but it is not announced a second
    // time.
    EXPECT_EQ(shell.messages.size(), 2u);
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        EXPECT_EQ(scene.runnerLeft(n), stopped[n]) << "runner " << n;
}

TEST_F(RaceTest, QuitEndsTheProgram)
{
    race.pressQuit();
    EXPECT_EQ(shell.ends, 1);
}

// --- whole races ---------------------------------------------------------------------

// What holds for every race the real draws can give, whatever the seed; the number of winners
// is the draws' to decide (a dead heat has its own scripted test above).
class RealRaceTest : public RaceFixture, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(RealRaceTest, ARealRaceRunsFromGateToWinnersWhoArePastTheLineEachWithItsVerdict)
{
    services::ClockSeededRandom real([this] { return static_cast<std::uint64_t>(time.now().count()); }, GetParam());
    // Takes the clock's ticks over from the fixture's scripted race.
    race::Race realRace({scene, clock, real, shell, cues});
    realRace.choose(6);
    realRace.pressStart();
    // Stops as soon as the race is finished. The sixty seconds are virtual time and only keep a
    // race that never ends from hanging the test.
    runClock(time, clock, time.now() + 60s, [&] { return realRace.phase() == race::Phase::Finished; });

    ASSERT_EQ(realRace.phase(), race::Phase::Finished);
    EXPECT_TRUE(quitShown());
    std::vector<int> winners;
    ASSERT_TRUE(announcedInPairs(shell.messages, 6, winners));
    // A strict comparison, as in the finish rule itself: a runner standing on the line has not
    // won.
    for (int winner : winners)
        EXPECT_LT(scene.runnerLeft(winner), scene.lineX(screen::Line::Finish)) << "runner " << winner;
    EXPECT_EQ(plays(Cue::Cheer), 1);
    EXPECT_EQ(plays(Cue::Hoofbeats), 1);
    realRace.pressQuit();
    EXPECT_EQ(shell.ends, 1);
}

// The end of the range is left out, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, RealRaceTest, ::testing::Range<std::uint64_t>(1, 9));

} // namespace
