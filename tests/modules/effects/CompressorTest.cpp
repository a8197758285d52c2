/*
 * Drives the comp module with constant, sine and stepped inputs, then checks the settled gain
 * reduction in dB, one shared gain for both channels, side-chain detection, attack and release
 * timing, the reduction meter, and recovery from non-finite levels. Each expected output is the
 * input times makeupDefault times the reduction, so the makeup gain is divided out before the
 * reduction is compared. The tests expect meter(0) to equal the reduction over 12 dB, capped at 1.
 */
#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lwtest;

namespace
{
// 4 dB of makeup gain as a linear factor, about 1.585, applied on top of any reduction.
const double makeupDefault = std::pow(10.0, 4.0 / 20.0);

struct SettleCase
{
    float threshold;
    float ratio;
    float input;      // constant volts at "l"
    double reduction; // dB once settled
};

class CompressorSettles : public ::testing::TestWithParam<SettleCase>
{
};

TEST_P(CompressorSettles, ConstantInputSettlesAtTheRatioOfTheExcess)
{
    const SettleCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setParam("threshold", c.threshold);
    h.setParam("ratio", c.ratio);
    h.setInput("l", c.input);
    const Samples left = h.render(48000, "l");
    const Samples right = h.output("r");
    // The settled output over the input and the makeup gives the applied gain, whose dB must equal
    // minus the expected reduction.
    EXPECT_NEAR(toDb(left.back() / (c.input * makeupDefault)), -c.reduction, 0.01);
    EXPECT_FLOAT_EQ(right.back(), left.back()) << "an unpatched right input reads the left";
    EXPECT_NEAR(h.module().meter(0), std::min(c.reduction / 12.0, 1.0), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Compressor, CompressorSettles,
                         ::testing::Values(SettleCase { -18.0f, 4.0f, 5.0f, 13.5 }, // 5 V is 0 dB: 18 dB over, 3/4 of it taken
                                           SettleCase { -6.0f, 4.0f, 5.0f, 4.5 },
                                           SettleCase { -20.0f, 2.0f, 2.5f, 0.5 * (20.0 + 20.0 * std::log10(0.5)) },
                                           SettleCase { -24.0f, 20.0f, 5.0f, 24.0 * 19.0 / 20.0 },
                                           SettleCase { 0.0f, 20.0f, 5.0f, 0.0 },    // at the threshold, not over it
                                           SettleCase { -12.0f, 20.0f, 1.2f, 0.0 },  // below it
                                           SettleCase { -48.0f, 1.0f, 5.0f, 0.0 })); // ratio 1 never reduces

TEST(Compressor, RatioOneIsPlainMakeupGain)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setParam("ratio", 1.0f);
    h.setParam("threshold", -48.0f);
    h.setInputFunction("l", 1, sineWave(440.0, 48000.0, 5.0f));
    h.setInputFunction("r", 1, sineWave(660.0, 48000.0, 8.0f));
    const Samples left = h.render(4800, "l");
    const Samples right = h.output("r");
    const auto inL = sineWave(440.0, 48000.0, 5.0f);
    const auto inR = sineWave(660.0, 48000.0, 8.0f);
    for (size_t s = 0; s < left.size(); ++s)
    {
        ASSERT_NEAR(left[s], inL(0, static_cast<long>(s)) * makeupDefault, 1e-5);
        ASSERT_NEAR(right[s], inR(0, static_cast<long>(s)) * makeupDefault, 1e-5);
    }
    // Ratio 1 must leave the meter at exactly zero, not merely near it.
    EXPECT_EQ(h.module().meter(0), 0.0f);
}

TEST(Compressor, LouderChannelSetsOneGainForBoth)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setInput("l", 0.5f);
    h.setInput("r", 5.0f);
    h.render(48000);
    // 13.5 dB is what a 5 V level gives in the first settle case; the right channel's 5 V sets it,
    // and it applies to the quiet left as well.
    const double gain = std::pow(10.0, -13.5 / 20.0) * makeupDefault;
    EXPECT_NEAR(h.output("l").back(), 0.5 * gain, 1e-4);
    EXPECT_NEAR(h.output("r").back(), 5.0 * gain, 1e-4);
}

struct SideCase
{
    const char* name;
    std::vector<float> side; // voices of a constant side-chain signal
    double reduction;
};

class CompressorSideChain : public ::testing::TestWithParam<SideCase>
{
};

TEST_P(CompressorSideChain, SideChainAloneDecides)
{
    const SideCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setInputVoices("l", { 5.0f, 5.0f }); // 10 V of audio, far over the threshold
    h.setInputVoices("side", c.side);
    const Samples out = h.render(48000, "l");
    EXPECT_NEAR(toDb(out.back() / (10.0 * makeupDefault)), -c.reduction, 0.01);
    EXPECT_NEAR(h.module().meter(0), std::min(c.reduction / 12.0, 1.0), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Compressor, CompressorSideChain,
                         ::testing::Values(SideCase { "silent", { 0.0f }, 0.0 }, SideCase { "voices_added", { 2.0f, 2.0f, 1.0f }, 13.5 },
                                           SideCase { "negative_counts_by_size", { -5.0f }, 13.5 }),
                         [](const ::testing::TestParamInfo<SideCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Compressor, AttackAndReleaseAreTimeConstants)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setParam("attack", 0.005f);
    h.setParam("release", 0.15f);
    h.setInput("l", 1.0f);
    // The side-chain steps to 5 V for a second, then to silence.
    h.setInputFunction("side", 1, [](int, long t) { return t < 48000 ? 5.0f : 0.0f; });
    const Samples out = h.render(48000 + 7200, "l");
    // The input is 1 V, so the output over the makeup is the gain itself, turned here into a
    // positive reduction in dB.
    auto reductionAt = [&out](long s) { return -toDb(out[static_cast<size_t>(s)] / makeupDefault); };
    // One time constant after each step 63 % of the way is covered.
    EXPECT_NEAR(reductionAt(239), 13.5 * (1.0 - std::exp(-1.0)), 0.1);
    EXPECT_NEAR(reductionAt(47999), 13.5, 0.01);
    // A 0.15 s release is 7200 samples, so 7200 samples after the side-chain drops about 37 % of
    // the reduction remains.
    EXPECT_NEAR(reductionAt(48000 + 7199), 13.5 * std::exp(-1.0), 0.05);
}

TEST(Compressor, SilenceLetsTheMeterFallWithTheRelease)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comp", 48000.0f);
    h.setParam("release", 0.15f);
    h.setInputFunction("l", 1, [](int, long t) { return t < 48000 ? 5.0f : 0.0f; });
    h.render(48000);
    EXPECT_FLOAT_EQ(h.module().meter(0), 1.0f) << "13.5 dB lights the lamp fully";
    const Samples out = h.render(7200, "l");
    EXPECT_EQ(peak(out), 0.0) << "silence in, silence out";
    // The meter shows the largest reduction of the last 32 samples.
    EXPECT_NEAR(h.module().meter(0), 13.5 * std::exp(-(7200.0 - 32.0) / 7200.0) / 12.0, 0.01);
    h.render(48000 * 3);
    // Three more seconds are 20 release time constants, which leaves the meter near zero.
    EXPECT_LT(h.module().meter(0), 1e-4);
}

TEST(Compressor, InfiniteLevelDoesNotFreezeTheGain)
{
    lw::ScopedFlushDenormals flush;
    for (const char* port : { "l", "side" })
        for (float poison : { infValue, -infValue, nanValue })
        {
            SCOPED_TRACE(port);
            SCOPED_TRACE(poison);
            ModuleHarness h("comp", 48000.0f);
            h.setInput("l", 0.5f);
            // The poison covers the first 32 samples of the chosen port. After that "l" returns to
            // 0.5 V and the side-chain to silence.
            h.setInputFunction(port, 1, [poison, port](int, long t) { return t < 32 ? poison : (port[0] == 'l' ? 0.5f : 0.0f); });
            h.render(48000);
            const Samples out = h.render(480, "l");
            EXPECT_TRUE(allFinite(out));
            // After a second of clean input the gain must have come back to the plain makeup.
            EXPECT_NEAR(out.back(), 0.5 * makeupDefault, 1e-3) << "0.5 V is under the threshold: no reduction";
            EXPECT_TRUE(std::isfinite(h.module().meter(0)));
        }
}
} // namespace
