/*
 * Wires one race to a scene, a timer clock and recording fakes, so a test can script draws,
 * advance time and then read what was shown or played. The race takes the other members, so it is
 * declared after them and destroyed first.
 */
#pragma once

// The rules with every service faked and time virtual.

#include "race/Race.h"
#include "support/Fakes.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace testing_support {

using namespace std::chrono_literals;

class RaceFixture : public ::testing::Test {
protected:
    VirtualTime time;
    services::TimerClock clock{time};
    screen::SceneModel scene;
    ScriptedRandom random;
    FakeShell shell;
    RecordingPlayer cues;
    race::Race race{{scene, clock, random, shell, cues}};

    int plays(sound::Cue cue) const { return cues.plays(cue); }
    int stops(sound::Cue cue) const { return cues.stops(cue); }

    void placeAll(float left)
    {
        for (int n = 1; n <= screen::kRunnerCount; ++n)
            scene.setRunnerLeft(n, left);
    }

    bool gateShown() const { return scene.visible(screen::gateBarElement(0)); }
    bool quitShown() const { return scene.visible(screen::buttonElement(screen::Button::Quit)); }
    bool startShown() const { return scene.visible(screen::buttonElement(screen::Button::Start)); }
    bool optionShown(int n) const { return scene.visible(screen::optionElement(n)); }

    // Counts from the present and polls every 1'000'000 on the way: advancing by 2'500'000 takes
    // three polls, the last a half step.
    void advance(services::Nanos by) { runClock(time, clock, time.now() + by); }
};

} // namespace testing_support
