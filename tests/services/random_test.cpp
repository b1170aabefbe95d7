// The clock-seeded random generator.

#include "services/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using services::ClockSeededRandom;

TEST(RandomTest, DrawsLieInTheHalfOpenUnitInterval)
{
    ClockSeededRandom random([] { return 7u; });
    float lowest = 1, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        random.randomize();
        const float r = random.rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

// The largest draw the generator's 24 bits give is one step of 2^-24 below 1; a draw that
// rounded up to 1 would make the movement rule throw an eighth stride. A fixed sequence
// reaches that draw about once in 2^24 draws; it is awaited several times over, so that a
// conversion which rounds only some of the largest outputs up cannot pass by luck.
TEST(RandomTest, TheLargestDrawStaysBelowOne)
{
    constexpr float kLargest = 1.0f - 0x1p-24f;
    constexpr int kWanted = 8;
    ClockSeededRandom random([] { return 0u; }, 1);
    int largest = 0;
    long draws = 0;
    for (; draws < (1L << 30) && largest < kWanted; ++draws) {
        const float r = random.rnd();
        if (r < kLargest)
            continue;
        ASSERT_LT(r, 1.0f) << "draw " << draws;
        ASSERT_EQ(std::floor(r * 7.0f), 6.0f) << "the largest draw is the longest stride";
        ++largest;
    }
    EXPECT_EQ(largest, kWanted) << "the largest draw came up " << largest << " times in " << draws << " draws";
}

TEST(RandomTest, ReseedingWithinOneClockTickNeverRestartsTheSequence)
{
    ClockSeededRandom random([] { return 123456789u; });
    std::set<float> seen;
    for (int i = 0; i < 9; ++i) {
        random.randomize();
        seen.insert(random.rnd());
    }
    EXPECT_EQ(seen.size(), 9u);
}

TEST(RandomTest, TheClockChangesTheDraws)
{
    std::uint64_t now = 1000;
    ClockSeededRandom a([&] { return now; }, 5);
    ClockSeededRandom b([&] { return now + 1; }, 5);
    ClockSeededRandom c([&] { return now; }, 5);
    a.randomize();
    b.randomize();
    c.randomize();
    const float ra = a.rnd();
    EXPECT_NE(ra, b.rnd());
    EXPECT_EQ(ra, c.rnd());
}

// The movement rule turns a draw into one of seven strides; each must come up equally
// often, even when every draw follows a reseed from a clock that barely moves.
TEST(RandomTest, StridesFromReseededDrawsAreUniform)
{
    std::uint64_t now = 0;
    ClockSeededRandom random([&] { return now / 16; });
    std::array<int, 7> counts{};
    constexpr int kDraws = 70000;
    for (int i = 0; i < kDraws; ++i, ++now) {
        random.randomize();
        ++counts[static_cast<std::size_t>(std::floor(random.rnd() * 7.0f))];
    }
    double chiSquare = 0;
    for (int c : counts)
        chiSquare += (c - kDraws / 7.0) * (c - kDraws / 7.0) / (kDraws / 7.0);
    // The 99.9th percentile of chi-square with 6 degrees of freedom.
    EXPECT_LT(chiSquare, 22.46);
}

} // namespace
