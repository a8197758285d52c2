/*
 * Checks engine DSP helpers against reference forms of the same rule. The per-voice input row must
 * match sample-by-sample reads for an unpatched, a default and a three-voice signal. A delay tap
 * must match the line's own linear interpolation. Lines sized for the lowest note must fit both
 * that note and two sub-blocks at any rate. The fast math functions must stay within fixed error
 * bounds of the standard library, including saturation and non-finite inputs.
 */
#include "engine/dsp/DelayLine.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/block/InputRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The per-sub-block row follows the one-voice rule sample for sample.
TEST(VoiceRows, AgreeWithTheInputReadingRule)
{
    lw::Signal mono, three;
    three.voices = 3;
    for (int v = 0; v < lw::maxVoices; ++v)
        for (int s = 0; s < lw::subBlockSize; ++s)
        {
            // The two signals get distinct, sign-opposed values in every voice slot, even those
            // past a buffer's voice count, so a row read from the wrong voice or signal cannot
            // match by chance.
            mono.data[v][s] = static_cast<float>(100 * v + s);
            three.data[v][s] = static_cast<float>(-100 * v - s);
        }
    // nullptr stands for an unpatched input; its row must still agree with readInput.
    const lw::Signal* buffers[] = { nullptr, &mono, &three };
    for (const lw::Signal* buffer : buffers)
        for (int v = 0; v < lw::maxVoices; ++v)
        {
            const float* row = lw::inputRow(buffer, v);
            for (int s = 0; s < lw::subBlockSize; ++s)
                ASSERT_EQ(row[s], lw::readInput(buffer, v, s)) << v << " " << s;
        }
}

TEST(DelayTaps, ReadLikeTheLinesOwnInterpolation)
{
    lw::DelayLine line;
    line.allocate(4096);
    lw::Xorshift noise;
    // Writing 5000 samples into a line asked for 4096 wraps it, so every delay read below lands on
    // noise.
    for (int i = 0; i < 5000; ++i)
        line.write(noise.nextBipolar());
    // Whole, half and odd fractional delays, up to 4094 near the end of a 4096 line.
    for (float delay : { 1.0f, 1.5f, 3.3333f, 183.47f, 2400.0f, 4094.0f })
    {
        lw::DelayTap tap;
        tap.set(delay);
        EXPECT_NEAR(tap.read(line), line.readLinear(delay), 2e-4f) << delay;
    }
}

// The string's and comb's row paths read a sub-block and one sample more, and
// write a whole sub-block, in one go: even at very low rates the line holds that.
TEST(DelayTaps, TunedLinesHoldTheLowestNoteAndASubBlockRowAtAnyRate)
{
    for (float rate : { 100.0f, 300.0f, 470.0f, 1000.0f, 44100.0f, 96000.0f })
    {
        lw::DelayLine lines[2];
        lw::sizeForLowestNote(lines, rate);
        for (const lw::DelayLine& line : lines)
        {
            // mask + 1 is the line's length; rate / 20 is the period of a 20 Hz note, e.g. 2205
            // samples at 44100 Hz, plus two for interpolation.
            EXPECT_GE(line.mask + 1, rate / 20.0f + 2.0f) << rate;
            // At 100 Hz the first bound is only 7 samples, so this one sets the size at low rates.
            EXPECT_GE(line.mask + 1, 2 * lw::subBlockSize) << rate;
        }
    }
}

TEST(FastMath, CloseToTheLibraryFunctions)
{
    double worstExp2 = 0, worstSin = 0, worstTan = 0, worstTanh = 0;
    for (int i = -4000; i <= 4000; ++i)
    {
        const double x = i * 0.005; // -20 .. 20
        worstExp2 = std::max(worstExp2, std::abs(lw::fast::exp2(static_cast<float>(x)) / std::exp2(x) - 1.0));
        const double t = (i + 4000) / 8000.0; // 0 .. 1
        worstSin = std::max(worstSin, std::abs(lw::fast::sinCycle(static_cast<float>(t)) - std::sin(2 * M_PI * t)));
        // w runs from 0 to 0.48 pi, and sin / cos of it is compared with tan.
        const double w = t * 0.48 * M_PI;
        const double g = lw::fast::sinHalfRange(static_cast<float>(w)) / lw::fast::cosHalfRange(static_cast<float>(w));
        // Multiplying by zero at w = 0 drops the first point, where the ratio is 0 / 0.
        worstTan = std::max(worstTan, std::abs(g / std::tan(w) - 1.0) * (w > 0 ? 1 : 0));
        const double y = x * 0.4;
        worstTanh = std::max(worstTanh, std::abs(lw::fast::tanh(static_cast<float>(y)) - std::tanh(y)));
    }
    EXPECT_LT(worstExp2, 1e-6);
    EXPECT_LT(worstSin, 3e-7);
    EXPECT_LT(worstTan, 1e-5);
    EXPECT_LT(worstTanh, 1.2e-4);
    // Far outside the range the approximation must reach exactly plus or minus one.
    EXPECT_EQ(lw::fast::tanh(100.0f), 1.0f);
    EXPECT_EQ(lw::fast::tanh(-100.0f), -1.0f);
    EXPECT_TRUE(std::isnan(lw::fast::tanh(std::numeric_limits<float>::quiet_NaN())));
    // A non-finite exponent still gives a finite, tiny or huge, frequency factor.
    EXPECT_TRUE(std::isfinite(lw::fast::exp2(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isfinite(lw::fast::exp2(std::numeric_limits<float>::infinity())));
}
} // namespace
