#pragma once

// One step of the four-pole ladder with its feedback resolved in the same
// sample. When to use: a 24 dB low-pass whose cutoff and resonance may move
// every sample, with the loop's input saturated.
// Zero-delay feedback ladder after Zavalishin, "The Art of VA Filter Design" (2012), ch. 5.

#include "engine/dsp/FastMath.h"

namespace lw
{
// A stage's gain G = g / (1 + g) with g = tan(pi fc / fs), and the feedback's
// share of the loop input, kd = k / (1 + k G^4), for feedback k (4 self-oscillates).
struct LadderCoefficients
{
    float g, kd;
};

// From sin and cos of the prewarped cutoff angle: G = sin / (sin + cos), and
// 1 / (1 + k G^4) shares one division with it.
LW_INLINE LadderCoefficients ladderCoefficients(float sin, float cos, float k)
{
    const float sum = sin + cos;
    const float sum4 = (sum * sum) * (sum * sum);
    const float sin4 = (sin * sin) * (sin * sin);
    const float scale = 1.0f / (sum * (sum4 + k * sin4));
    const float g = sin * (sum4 + k * sin4) * scale;
    const float kd = k * sum4 * sum * scale; // k / (1 + k G^4)
    return { g, kd };
}

// One step of the loop from its known input part `in` with stage gain g and
// feedback share kd; s0 to s3 are the stages' states, y0, y1 and y3 the first,
// second and fourth stage's outputs. Single voices; a row of voices runs it per
// lane, which the compiler vectorises.
LW_INLINE void ladderStep(float in, float g, float kd, float& s0, float& s1, float& s2, float& s3, float& y0, float& y1, float& y3)
{
    const float c = 1.0f - g;
    // The fourth stage's output without the input's share, for the zero-delay feedback.
    const float rest = c * (s3 + g * (s2 + g * (s1 + g * s0)));
    // One trapezoidal one-pole: its output, its state moved on. The state's
    // share is known before the input, so the input waits on a single
    // multiply-add.
    auto pole = [g, c](float x, float& state) LW_LAMBDA_INLINE
    {
        const float y = g * x + c * state;
        state = 2.0f * y - state;
        return y;
    };
    y0 = pole(fast::tanh(in - kd * rest), s0);
    y1 = pole(y0, s1);
    y3 = pole(pole(y1, s2), s3);
}
} // namespace lw
