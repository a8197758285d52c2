/*
 * Checks the slew module's glide times through the test harness. Each rise or fall time is read as
 * the time a jump needs to be 99 % done, which is 4.6 time constants. Each case is therefore
 * checked both at its set time and at one time constant. Further tests cover a zero time passing
 * jumps at once, long glides landing on target, per-voice operation, and recovery from non-finite
 * input.
 */
#include "engine/Denormals.h"
#include "tests/kit/ModulationKit.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;
using lwtest::stepAt;

const float nan = lwtest::nanValue;
const float inf = lwtest::infValue;
// e^-4.6, about 0.01: the share of a jump still left at its set time.
const double remainingAfterSetTime = std::exp(-4.6);

struct SlewCase
{
    const char* name;
    // Rise applies to upward jumps and fall to downward ones. The seconds field repeats whichever
    // of the two this jump uses.
    float rise, fall;
    float from, to;
    float seconds; // the time that applies to this jump
};

class SlewTimes : public ::testing::TestWithParam<SlewCase>
{
};

TEST_P(SlewTimes, JumpIsNinetyNinePercentThereAfterItsSetTime)
{
    const SlewCase c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    h.setParam("rise", c.rise);
    h.setParam("fall", c.fall);
    // Settle at the start value first.
    const long jump = 48000 * 6;
    // The jump comes at 6 s, or 288000 samples.
    h.setInputFunction("in", 1, stepAt(jump, c.from, c.to));
    const long span = std::lround(c.seconds * 48000.0);
    const Samples out = h.render(jump + span + 32, "out");
    const double step = c.to - c.from;
    EXPECT_NEAR(out[static_cast<size_t>(jump - 1)], c.from, 1e-4);
    // A zero time must pass the jump on its very first sample.
    if (span == 0)
    {
        EXPECT_EQ(out[static_cast<size_t>(jump)], c.to);
        return;
    }
    // The tolerance is 0.3 % of the step size.
    EXPECT_NEAR(out[static_cast<size_t>(jump + span - 1)], c.to - step * remainingAfterSetTime, 0.003 * std::abs(step));
    // One time constant is the set time divided by 4.6: 2 s gives 20870 samples, at which point
    // 1/e of the step remains.
    const long tau = std::lround(c.seconds / 4.6 * 48000.0);
    EXPECT_NEAR(out[static_cast<size_t>(jump + tau - 1)], c.to - step * std::exp(-1.0), 0.003 * std::abs(step));
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Jumps, SlewTimes,
                         ::testing::Values(SlewCase { "rise_0_1s", 0.1f, 3.0f, 0.0f, 5.0f, 0.1f },
                                           SlewCase { "rise_2s", 2.0f, 0.0f, -2.0f, 1.0f, 2.0f },
                                           SlewCase { "fall_0_5s", 0.0f, 0.5f, 5.0f, -5.0f, 0.5f },
                                           SlewCase { "fall_5s", 0.01f, 5.0f, 1.0f, 0.0f, 5.0f },
                                           SlewCase { "rise_0_passes_at_once", 0.0f, 1.0f, -1.0f, 4.0f, 0.0f },
                                           SlewCase { "fall_0_passes_at_once", 1.0f, 0.0f, 4.0f, -1.0f, 0.0f }),
                         [](const ::testing::TestParamInfo<SlewCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Slew, RiseZeroFallOnePassesUpwardJumpsAndGlidesDownward)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    h.setParam("rise", 0.0f);
    h.setParam("fall", 1.0f);
    // A square between 0 and 5 V with two-second halves.
    h.setInputFunction("in", 1, [](int, long t) { return (t / 96000) % 2 == 0 ? 5.0f : 0.0f; });
    const Samples out = h.render(96000 * 3, "out");
    // Upward jumps pass at once, both at the start and again at sample 192000.
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[96000 * 2], 5.0f);
    // The first falling sample has barely moved. One second later, at the set fall time, 1 % of 5
    // V remains.
    EXPECT_GT(out[96000], 4.9f);
    EXPECT_NEAR(out[96000 + 47999], 5.0 * remainingAfterSetTime, 0.01);
}

// A float glide with a long time would stall millivolts (cents of pitch) short.
TEST(Slew, LongGlidesArriveAtTheirTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    h.setParam("rise", 5.0f);
    h.setParam("fall", 5.0f);
    for (float target : { 1.0f, 1.0f + 1.0f / 12.0f, -0.5f })
    {
        // Each target starts from the previous one on the same harness. 20 s is four set times of
        // 5 s.
        h.setInput("in", target);
        const Samples out = h.render(48000 * 20, "out");
        EXPECT_NEAR(out.back(), target, 1e-5) << target;
    }
}

TEST(Slew, VoicesFollowTheInputAndGlideIndependently)
{
    ModuleHarness h("slew", 48000.0f, 8);
    h.render(32);
    // Unpatched, the output is one voice at 0 V despite eight keyboard voices.
    EXPECT_EQ(h.outputVoices("out"), 1);
    EXPECT_EQ(h.output("out").back(), 0.0f);
    h.setParam("rise", 0.0f);
    // With rise 0, each of the three voices jumps straight to its own input.
    h.setInputVoices("in", { 1.0f, 2.0f, 3.0f });
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(h.output("out", v).back(), static_cast<float>(v + 1));
}

TEST(Slew, RecoversFromNonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    for (float bad : { nan, inf, -inf })
    {
        ModuleHarness h("slew");
        h.setInputFunction("in", 1, stepAt(256, bad, 2.0f));
        const Samples out = h.render(48000, "out");
        // Only samples from 256 on, after the bad value gives way to 2 V, must be finite.
        EXPECT_TRUE(lwtest::allFinite(Samples(out.begin() + 256, out.end()))) << bad;
        EXPECT_NEAR(out.back(), 2.0, 1e-3) << bad;
    }
}
} // namespace
