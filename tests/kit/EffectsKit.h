#pragma once

// Small helpers for the effect tests: impulses, first arrivals, windowed levels.

#include "tests/kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <cmath>
#include <functional>

namespace lwtest
{
// A single sample of `height` at absolute sample `at`, silence elsewhere.
inline std::function<float(int, long)> impulseAt(long at, float height = 1.0f)
{
    return [at, height](int, long t) { return t == at ? height : 0.0f; };
}

inline std::function<float(int, long)> sineWave(double frequency, double sampleRate, float amplitude = 1.0f)
{
    return [=](int, long t)
    { return amplitude * static_cast<float>(std::sin(2.0 * lw::piOf<double> * frequency * static_cast<double>(t) / sampleRate)); };
}

// Index of the first sample at or after `from` whose magnitude exceeds threshold; -1 when none.
inline long firstLoud(const Samples& s, float threshold, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i)
        if (std::abs(s[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

template <class ModuleType>
ModuleType& moduleAs(ModuleHarness& h)
{
    return dynamic_cast<ModuleType&>(h.module());
}
} // namespace lwtest
