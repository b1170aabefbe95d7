#include "services/Random.h"

#include <chrono>

namespace services {

namespace {

// The finaliser of SplitMix64: a bijection that spreads every input bit over the output.
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

} // namespace

std::uint64_t ClockSeededRandom::timeOfDay()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

ClockSeededRandom::ClockSeededRandom(Clock clock, std::uint64_t state)
    : m_clock(std::move(clock))
    , m_state(state)
{
}

void ClockSeededRandom::randomize()
{
    m_state = mix(m_state ^ mix(m_clock()));
}

float ClockSeededRandom::rnd()
{
    m_state += kGolden;
    // The top 24 bits fill a float's mantissa exactly: the result is a multiple of 2^-24
    // below 1.
    return static_cast<float>(mix(m_state) >> 40) * 0x1p-24f;
}

} // namespace services
