#pragma once

// The xorshift32 generator (Marsaglia 2003). When to use: noise and random
// values on the audio thread; seeded per module so renders repeat.

#include <cstdint>

namespace lw
{
struct Xorshift
{
    static constexpr uint32_t defaultSeed = 0x12345678u;
    uint32_t state = defaultSeed;

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in [-1, 1).
    float nextBipolar() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f; }
};
} // namespace lw
