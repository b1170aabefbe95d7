#pragma once

// The whole game in its window on the offscreen platform, on virtual time, shown and
// exposed before each test.

#include "app/Game.h"
#include "support/Fakes.h"
#include "support/QtSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace testing_support {

enum class Draws { Seeded, Scripted };

// A whole race for a parameterised test: on seeded draws, or on scripted ones where every
// runner draws alike and the whole field crosses the line together.
struct WholeRaceCase {
    const char* name;
    Draws draws;
    // With scripted draws, how many share the win; a seeded race may have any number.
    std::size_t winners;
};

inline void PrintTo(const WholeRaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class GameWindowFixture : public ::testing::Test {
protected:
    // The random draws are seeded from the virtual clock and `seed`, as the game's own are;
    // with Draws::Scripted they come from `scripted` instead.
    explicit GameWindowFixture(std::uint64_t seed = 7, Draws draws = Draws::Seeded)
        : seeded([this] { return static_cast<std::uint64_t>(time.now().count()); }, seed)
        , random(draws == Draws::Scripted ? static_cast<services::RandomSource&>(scripted) : seeded)
    {
    }

    VirtualTime time;
    services::ClockSeededRandom seeded;
    ScriptedRandom scripted;
    services::RandomSource& random;
    RecordingPlayer cues;
    int ended = 0;
    app::Game game{{time, random, cues, [this] { ++ended; }}};
    screen::GameWindow& window = game.window();

    void SetUp() override
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// The fixture `Fixture` (a GameWindowFixture) for a WholeRaceCase: with scripted draws every
// runner draws alike, so the whole field moves as one and crosses the line together.
template <typename Fixture>
class WholeRace : public Fixture, public ::testing::WithParamInterface<WholeRaceCase> {
protected:
    WholeRace()
        : Fixture(7, WholeRace::GetParam().draws)
    {
        this->scripted.setFallback(0.5f);
    }
};

} // namespace testing_support
