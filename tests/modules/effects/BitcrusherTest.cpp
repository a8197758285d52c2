/*
 * Checks the crush module through the test harness: it reduces a rising ramp to one bit, holds
 * samples with a fractional downsample divider, and must not carry a NaN past the hold it lands
 * on. Each test turns on denormal flushing, sets parameters, feeds an input function, renders, and
 * then inspects the returned samples.
 */
#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace lwtest;

namespace
{
TEST(Bitcrusher, OneBitGivesThreeLevelsOnEverySample)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    h.setParam("bits", 1);
    h.setParam("downsample", 1);
    // The ramp starts at -6 V and rises 0.01 V per sample, so 1200 samples reach about 6 V and
    // cross both rounding edges at ±2.5 V.
    h.setInputFunction("in", 1, [](int, long t) { return -6.0f + 0.01f * static_cast<float>(t); });
    const Samples out = h.render(1200);
    std::set<float> levels(out.begin(), out.end());
    EXPECT_EQ(levels, (std::set<float> { -5.0f, 0.0f, 5.0f }));
    // Halves round away from zero: 2.5 V is half a step up.
    for (size_t t = 0; t < out.size(); ++t)
    {
        const float x = -6.0f + 0.01f * static_cast<float>(t);
        const float expected = x >= 2.5f ? 5.0f : x <= -2.5f ? -5.0f : 0.0f;
        // Samples within 0.006 V of ±2.5 V sit on the rounding edge itself, so the exact check
        // skips them.
        if (std::abs(std::abs(x) - 2.5f) > 0.006f)
        {
            ASSERT_EQ(out[t], expected) << x;
        }
    }
}

TEST(Bitcrusher, FractionalDividerAlternatesHoldLengths)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    h.setParam("bits", 16);
    h.setParam("downsample", 4.5f);
    // At 16 bits a ramp of 0.01 V per sample gives each hold a new value, so every hold shows as a
    // change in the output.
    h.setInputFunction("in", 1, [](int, long t) { return 0.01f * static_cast<float>(t); });
    const Samples out = h.render(64);
    std::vector<long> changes;
    for (size_t t = 1; t < out.size(); ++t)
        if (out[t] != out[t - 1])
            changes.push_back(static_cast<long>(t));
    ASSERT_GE(changes.size(), 6u);
    // A divider of 4.5 should put the changes at 4, 8, 13, 17, 22 and 26, so the gaps between them
    // alternate 4, 5, 4, 5, 4.
    EXPECT_EQ(changes[0], 4) << "the first hold is taken on the fifth sample";
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], i % 2 == 1 ? 4 : 5) << i;
}

TEST(Bitcrusher, NonFiniteSampleIsNotHeldPastItsMoment)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    h.setParam("downsample", 64);
    h.setParam("mix", 1.0f);
    // The counter reaches 64 on sample 63: that hold takes the NaN.
    h.setInputFunction("in", 1, [](int, long t) { return t == 63 ? nanValue : 1.0f; });
    const Samples out = h.render(200);
    // Sample 63 took the NaN into its hold, and every sample from 64 on must be finite again.
    EXPECT_TRUE(allFinite(Samples(out.begin() + 64, out.end())));
    // 1 V is 25.6 steps of 5/128 V, which rounds to 26, so the output is 5 × 26 / 128 ≈ 1.016 V,
    // the same value as the 8-bit settled case.
    EXPECT_NEAR(out[199], 5.0f * 26.0f / 128.0f, 1e-6);
}
} // namespace
