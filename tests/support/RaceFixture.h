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
    screen::TimerClock clock{time};
    screen::SceneModel scene;
    ScriptedRandom random;
    FakeShell shell;
    std::array<RecordingControl, sound::kCueCount> controls;
    sound::CuePlayer cues{"/game", {&controls[0], &controls[1], &controls[2], &controls[3]}};
    race::Race race{{scene, clock, random, shell, cues}};

    RecordingControl& channel(sound::Cue cue) { return controls[static_cast<std::size_t>(cue)]; }
    int plays(sound::Cue cue) { return channel(cue).count("play"); }
    int stops(sound::Cue cue) { return channel(cue).count("stop"); }

    void placeAll(float left)
    {
        for (int n = 1; n <= screen::kRunnerCount; ++n)
            scene.setImageLeft(n, left);
    }

    bool gateShown() const { return scene.visible(screen::indexOf("Shape6", 0)); }
    bool quitShown() const { return scene.visible(screen::indexOf("Command2")); }
    bool startShown() const { return scene.visible(screen::indexOf("Command1")); }
    bool optionShown(int n) const { return scene.visible(screen::optionElement(n)); }

    void advance(screen::Nanos by) { runClock(time, clock, time.now() + by); }
};

} // namespace testing_support
