#pragma once

#include "engine/dsp/GateDetector.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

// Fixed-length pulses counted in samples. When to use: a trigger, marker or
// gate output that lasts a set time, the same in every clocked module.
namespace lw
{
// Samples of a pulse lasting `seconds`: 1 + floor(seconds × rate), counted in
// single precision so every clocked module agrees on the same length.
inline int32_t pulseSamples(float sampleRate, float seconds)
{
    return 1 - static_cast<int32_t>(sampleRate * -seconds);
}

// 10 V while a pulse has samples left; counts it down.
inline float countDownPulse(int32_t& samplesLeft)
{
    if (samplesLeft > 0)
    {
        --samplesLeft;
        return gateHigh;
    }
    return 0.0f;
}

constexpr float triggerSeconds = 0.001f;
constexpr float markerSeconds = 0.002f;

// Plain copies pass subnormals through even with flush-to-zero on.
inline float flushSubnormal(float x)
{
    return std::fabs(x) < FLT_MIN ? 0.0f : x;
}
} // namespace lw
