#pragma once

// Helpers for the tests of the resonant filters: a sine at "in" and the level
// it settles to at an output, at one sample rate.

#include "tests/kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <cmath>
#include <functional>

namespace lwtest
{
constexpr float filterRate = 48000.0f;

inline std::function<float(int, long)> sine(double hz, double amplitude)
{
    return [hz, amplitude](int, long t) { return static_cast<float>(amplitude * std::sin(2.0 * lw::piOf<double> * hz * t / filterRate)); };
}

// Steady-state amplitude of `port` at `hz` for a sine of `amplitude` volts at "in".
inline double response(ModuleHarness& h, const char* port, double hz, double amplitude, long settle = 24000)
{
    h.setInputFunction("in", 1, sine(hz, amplitude));
    h.render(settle);
    const Samples out = h.render(24000, port);
    return amplitudeAt(out, filterRate, hz);
}
} // namespace lwtest
