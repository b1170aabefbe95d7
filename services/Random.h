#pragma once

// Random draws as the rules use them: reseed from the time of day, then draw a
// single-precision value in [0, 1).

#include <cstdint>
#include <functional>

namespace services {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void randomize() = 0;
    virtual float rnd() = 0;
};

// A reseed mixes the clock into the generator's state instead of replacing it, so reseeding
// many times within one clock tick never restarts a sequence: the draws stay as independent
// as draws without any reseed.
class ClockSeededRandom final : public RandomSource {
public:
    using Clock = std::function<std::uint64_t()>;

    // Nanoseconds since the epoch from the system clock.
    static std::uint64_t timeOfDay();

    explicit ClockSeededRandom(Clock clock = &timeOfDay, std::uint64_t state = 0);

    void randomize() override;
    float rnd() override;

private:
    Clock m_clock;
    std::uint64_t m_state;
};

} // namespace services
