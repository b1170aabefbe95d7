// Runs many races on the real rules and the real 64 Hz clock, on virtual time, and prints
// how long they take from the gate to the finish, how often there is a dead heat and how
// often each lane wins.
//
//   horserace_race_stats [races]

#include "race/Race.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

using namespace std::chrono_literals;

class StepTime final : public services::TimeSource {
public:
    services::Nanos now() const override { return m_now; }
    void advance(services::Nanos by) { m_now += by; }

private:
    services::Nanos m_now{0};
};

// Notes the winners; every message box is answered at once.
class Judge final : public services::Shell {
public:
    void messageBox(std::string_view text) override
    {
        for (int n = 1; n <= screen::kRunnerCount; ++n) {
            if (text == race::kWinnerMessages[n])
                winners.push_back(n);
        }
    }
    void end() override {}

    std::vector<int> winners;
};

class Silence final : public sound::CuePlayer {
public:
    void play(sound::Cue) override {}
    void stop(sound::Cue) override {}
};

struct Result {
    double gateToFinish;
    double gateToStretch;
    std::vector<int> winners;
};

Result runRace(std::uint64_t seed)
{
    StepTime time;
    services::TimerClock clock(time);
    screen::SceneModel scene;
    // The time of day differs from run to run; so it does here.
    const std::uint64_t dayOffset = seed * 86'400'000'037ULL;
    services::ClockSeededRandom random([&] { return dayOffset + static_cast<std::uint64_t>(time.now().count()); },
                                       seed);
    Judge judge;
    Silence cues;
    race::Race race({scene, clock, random, judge, cues});

    // The player presses Start at some moment of the first half second.
    time.advance(services::Nanos(static_cast<long long>(seed % 500) * 1'000'000));
    race.pressStart();
    services::Nanos gate{-1};
    services::Nanos stretch{-1};
    while (judge.winners.empty() && time.now() < 120s) {
        time.advance(1ms);
        clock.poll();
        if (gate < 0ns && clock.enabled(services::TimerId::Movement))
            gate = time.now();
        if (stretch < 0ns && race.cheered())
            stretch = time.now();
    }
    const auto seconds = [](services::Nanos d) { return std::chrono::duration<double>(d).count(); };
    return {seconds(time.now() - gate), seconds(stretch - gate), judge.winners};
}

void printSpread(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    std::printf("%-26s mean %.3f s  min %.3f s  median %.3f s  max %.3f s\n", what, mean, values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int races = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::vector<double> finish;
    std::vector<double> stretch;
    std::array<int, screen::kRunnerCount + 1> wins{};
    int deadHeats = 0;
    for (int i = 0; i < races; ++i) {
        const Result r = runRace(static_cast<std::uint64_t>(i) + 1);
        finish.push_back(r.gateToFinish);
        stretch.push_back(r.gateToStretch);
        deadHeats += r.winners.size() > 1 ? 1 : 0;
        for (int n : r.winners)
            ++wins[static_cast<std::size_t>(n)];
    }
    std::printf("%d races on the 64 Hz clock\n", races);
    printSpread("gate to the 2 marker", stretch);
    printSpread("gate to the finish", finish);
    std::printf("dead heats                 %d (%.2f %%)\n", deadHeats, 100.0 * deadHeats / races);
    std::printf("wins by lane (dead heats count for each winner)\n");
    for (int n = 1; n <= screen::kRunnerCount; ++n)
        std::printf("  lane %d  %5d  %5.2f %%\n", n, wins[static_cast<std::size_t>(n)],
                    100.0 * wins[static_cast<std::size_t>(n)] / races);
    return 0;
}
