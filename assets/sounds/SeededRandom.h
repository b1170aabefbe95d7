#pragma once

// A small seeded random source whose sequence is the same on every platform and build,
// unlike the standard distributions, so the synthesised files come out byte-identical.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace soundgen {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed)
        : m_state(seed)
    {
    }

    // SplitMix64.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    double range(double low, double high) { return low + (high - low) * uniform(); }

    // Uniform in [-1, 1): the raw material of white noise.
    double bipolar() { return 2.0 * uniform() - 1.0; }

    int below(int count) { return static_cast<int>(uniform() * count); }

    double gaussian()
    {
        const double u = 1.0 - uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }

private:
    std::uint64_t m_state;
};

} // namespace soundgen
