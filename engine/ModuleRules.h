#pragma once

// The rules every module's process follows: voice count, input reading,
// keyboard fallbacks, gate detection, smoothing and the noise generator.
// Modules call these instead of re-deriving them.

#include "Module.h"
#include "Signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace lw
{
constexpr float gateOnLevel = 1.0f;
constexpr float gateOffLevel = 0.5f;
constexpr float gateHigh = 10.0f;

// A one-voice signal feeds every voice; voices beyond a wider buffer's count read 0.
inline float readInput(const Signal* buffer, int voice, int sample)
{
    if (buffer == nullptr)
        return 0.0f;
    if (buffer->voices == 1)
        return buffer->data[0][sample];
    if (voice < buffer->voices)
        return buffer->data[voice][sample];
    return 0.0f;
}

// An unpatched pitch input plays the keyboard's pitch, an unpatched gate or
// trigger input its gate; other unpatched inputs read nothing.
inline const Signal* patchedInput(const Module& module, int port)
{
    return module.inputs[static_cast<size_t>(port)];
}

inline const Signal* pitchInput(const Module& module, int port, const ProcessContext& context)
{
    const Signal* patched = patchedInput(module, port);
    return patched != nullptr ? patched : context.pitch;
}

inline const Signal* gateInput(const Module& module, int port, const ProcessContext& context)
{
    const Signal* patched = patchedInput(module, port);
    return patched != nullptr ? patched : context.gate;
}

// The widest of the buffers a module reads, at least 1; nullptr counts 1.
inline int voiceCount(std::initializer_list<const Signal*> buffers)
{
    int n = 1;
    for (const Signal* b : buffers)
        if (b != nullptr)
            n = std::max(n, static_cast<int>(b->voices));
    return std::min(n, maxVoices);
}

// Voice count of a module whose inputs have no keyboard fallback.
inline int voiceCount(const Module& module)
{
    int n = 1;
    for (const Signal* b : module.inputs)
        if (b != nullptr)
            n = std::max(n, static_cast<int>(b->voices));
    return std::min(n, maxVoices);
}

// Sum over every voice a buffer carries at one sample; 0 for nullptr.
inline float sumVoices(const Signal* buffer, int sample)
{
    if (buffer == nullptr)
        return 0.0f;
    float sum = 0.0f;
    for (int v = 0; v < buffer->voices; ++v)
        sum += buffer->data[v][sample];
    return sum;
}

inline void setOutputVoices(Module& module, int voices)
{
    for (Signal& out : module.outputs)
        out.voices = voices;
}

// Schmitt trigger: on at 1 V or more, off at 0.5 V or less, holds in between.
struct GateDetector
{
    bool on = false;

    // Returns true on a rising edge.
    bool update(float value)
    {
        if (! on)
        {
            if (value >= gateOnLevel)
            {
                on = true;
                return true;
            }
        }
        else if (value <= gateOffLevel)
        {
            on = false;
        }
        return false;
    }
};

// Coefficient of y += (t - y) * c for time constant tau in seconds; tau <= 0 jumps.
inline float onePoleCoefficient(float tau, float sampleRate)
{
    if (! (tau > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (tau * sampleRate));
}

// A time in which a one-pole move covers 99 % of a step, as a time constant.
inline float timeToTau(float seconds)
{
    return seconds / 4.6f;
}

inline float smoothTowards(float current, float target, float coefficient)
{
    return current + (target - current) * coefficient;
}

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
    float nextBipolar()
    {
        return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
    }
};

inline bool isFinite(float value)
{
    return std::isfinite(value);
}

// A non-finite value becomes the fallback; for states that must never stay poisoned.
inline float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace lw
