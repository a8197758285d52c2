/*
 * Tests the reverb through the harness, and also by reading its delay lines directly. Comb and
 * allpass lengths follow the sample rate, and the first wet sample arrives after the predelay plus
 * the shortest comb, at a level set by the input gain and the wet scale. Width blends the two
 * tanks, DC settles at the comb gain, and damping darkens the tail. Non-finite or huge inputs
 * leave the buffers finite. Many expectations rest on the 44.1 kHz shortest comb of 1116 samples
 * and on firstArrival.
 */
#include "engine/Denormals.h"
#include "engine/modules/effects/Reverb.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lwtest;

namespace
{
// Eight combs and four allpasses per side. The 48 kHz lengths are the 44.1 kHz ones scaled by
// 48000/44100 and truncated: 1116 becomes 1214 and 225 becomes 244.
struct LineLengths
{
    float sampleRate;
    std::vector<int> combs;     // left then right
    std::vector<int> allpasses; // left then right
};

class ReverbLineLengths : public ::testing::TestWithParam<LineLengths>
{
};

TEST_P(ReverbLineLengths, StagesScaleWithTheRate)
{
    const LineLengths& c = GetParam();
    ModuleHarness h("reverb", c.sampleRate);
    auto& reverb = moduleAs<lw::Reverb>(h);
    for (size_t i = 0; i < c.combs.size(); ++i)
        EXPECT_EQ(reverb.combs[i].length, c.combs[i]) << "comb " << i;
    for (size_t i = 0; i < c.allpasses.size(); ++i)
        EXPECT_EQ(reverb.allpasses[i].length, c.allpasses[i]) << "allpass " << i;
    // The predelay line has the same size at both rates. The 0.2 s maximum needs 9600 samples at
    // 48 kHz, which fits within it.
    EXPECT_EQ(reverb.predelay.buffer.size(), 16384u);
}

INSTANTIATE_TEST_SUITE_P(
    Reverb, ReverbLineLengths,
    ::testing::Values(LineLengths { 44100.0f,
                                    { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640 },
                                    { 556, 441, 341, 225, 579, 464, 364, 248 } },
                      LineLengths { 48000.0f,
                                    { 1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760, 1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785 },
                                    { 605, 480, 371, 244, 630, 505, 396, 269 } }),
    [](const ::testing::TestParamInfo<LineLengths>& paramInfo) { return paramInfo.param.sampleRate == 44100.0f ? "rate44k" : "rate48k"; });

// A 1 V impulse at "l" alone feeds the tank 0.012 V (both sides read "l"); the
// wet path scales by 15.
constexpr float firstArrival = 0.012f * 15.0f;

struct Arrival
{
    const char* name;
    float sampleRate;
    float predelay;
    long left;  // first wet sample on the left
    long right; // and on the right (width 1)
};

class ReverbFirstWetSample : public ::testing::TestWithParam<Arrival>
{
};

TEST_P(ReverbFirstWetSample, ArrivesAfterPredelayAndShortestComb)
{
    const Arrival& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("reverb", c.sampleRate);
    h.setParam("mix", 1.0f);
    h.setParam("width", 1.0f);
    h.setParam("predelay", c.predelay);
    h.setInputFunction("l", 1, impulseAt(0));
    // Renders 100 samples past the later right-hand arrival, so both first arrivals fall inside
    // the buffer.
    const Samples left = h.render(c.right + 100, "l");
    const Samples right = h.output("r");
    EXPECT_EQ(firstLoud(left, 1e-6f), c.left);
    EXPECT_EQ(firstLoud(right, 1e-6f), c.right);
    // At the first wet sample only the shortest left comb has spoken, so the level is exactly one
    // comb's share.
    EXPECT_NEAR(left[static_cast<size_t>(c.left)], firstArrival, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Reverb, ReverbFirstWetSample,
                         ::testing::Values(Arrival { "no_predelay_44k", 44100.0f, 0.0f, 1116, 1139 },
                                           Arrival { "no_predelay_48k", 48000.0f, 0.0f, 1214, 1239 },
                                           // 0.2 s at 48 kHz is 9600 samples, less the one the read follows.
                                           Arrival { "predelay_200ms_48k", 48000.0f, 0.2f, 9599 + 1214, 9599 + 1239 }),
                         [](const ::testing::TestParamInfo<Arrival>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Reverb, FirstCombsAreHeardOneByOne)
{
    // Before the shortest allpass echo (225 samples) the allpasses pass the combs straight through.
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("reverb", 44100.0f);
    h.setParam("mix", 1.0f);
    h.setParam("predelay", 0.0f);
    h.setInputFunction("l", 1, impulseAt(0));
    // Stops at 1341, the first sample an allpass echo of the 1116 comb could reach. The fourth
    // comb (1356) also falls outside, which leaves three spikes.
    const Samples left = h.render(1116 + 225, "l");
    std::vector<long> spikes;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(left[i]) > 1e-6f)
            spikes.push_back(static_cast<long>(i));
    EXPECT_EQ(spikes, (std::vector<long> { 1116, 1188, 1277 }));
}

struct WidthCase
{
    float width;
    float leftShare;
    float rightShare;
};

class ReverbWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(ReverbWidth, SplitsEachSideBetweenTheOutputs)
{
    const WidthCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("reverb", 44100.0f);
    h.setParam("mix", 1.0f);
    h.setParam("predelay", 0.0f);
    // Each output takes (1 + width)/2 of its own tank and (1 - width)/2 of the other. Width 0.5
    // therefore gives the 0.75 and 0.25 shares.
    h.setParam("width", c.width);
    h.setInputFunction("l", 1, impulseAt(0));
    const Samples left = h.render(1117, "l");
    const Samples right = h.output("r");
    // At sample 1116 only the left tank has spoken.
    EXPECT_NEAR(left[1116], c.leftShare * firstArrival, 1e-5);
    EXPECT_NEAR(right[1116], c.rightShare * firstArrival, 1e-5);
    if (c.width == 0.0f)
    {
        // Another 20000 samples of tail must match exactly on both sides, not just approximately.
        const Samples tailL = h.render(20000, "l");
        const Samples tailR = h.output("r");
        EXPECT_EQ(tailL, tailR) << "width 0 is one mono reverb on both sides";
    }
}

INSTANTIATE_TEST_SUITE_P(Reverb, ReverbWidth,
                         ::testing::Values(WidthCase { 1.0f, 1.0f, 0.0f }, WidthCase { 0.0f, 0.5f, 0.5f },
                                           WidthCase { 0.5f, 0.75f, 0.25f }));

struct SteadyCase
{
    float size;
    float damp;
    float level; // expected steady output for 1 V DC at "l"
};

class ReverbSteadyLevel : public ::testing::TestWithParam<SteadyCase>
{
};

// At DC every comb rings up to x / (1 - feedback) and every allpass passes x,
// so the settled level reveals the comb feedback: 0.7 at size 0, 0.98 at size 1.
TEST_P(ReverbSteadyLevel, ConstantInputSettlesAtTheCombGain)
{
    const SteadyCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("reverb", 44100.0f);
    h.setParam("mix", 1.0f);
    h.setParam("size", c.size);
    h.setParam("damp", c.damp);
    h.setInput("l", 1.0f);
    // Fourteen seconds let even the longest comb (1617 samples) make about 380 trips at feedback
    // 0.98. That leaves roughly 0.98³⁸⁰ ≈ 5e-4 of the gap, inside the 0.2% tolerance. The mean is
    // taken over the last 4410 samples.
    const Samples out = h.render(44100 * 14, "l");
    EXPECT_NEAR(mean(out, out.size() - 4410), c.level, c.level * 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Reverb, ReverbSteadyLevel,
                         ::testing::Values(SteadyCase { 0.0f, 0.0f, 8 * 0.012f / 0.3f * 15.0f },
                                           SteadyCase { 0.0f, 1.0f, 8 * 0.012f / 0.3f * 15.0f },
                                           SteadyCase { 1.0f, 0.45f, 8 * 0.012f / 0.02f * 15.0f }));

// How much brighter the early tail of an impulse is than the late tail, in dB:
// the level of the sample-to-sample difference (the highs) relative to the
// whole, early window against late window.
double darkeningDb(float damp)
{
    ModuleHarness h("reverb", 44100.0f);
    h.setParam("mix", 1.0f);
    h.setParam("size", 0.8f);
    h.setParam("damp", damp);
    h.setParam("predelay", 0.0f);
    h.setInputFunction("l", 1, impulseAt(0));
    const Samples out = h.render(44100, "l");
    auto brightness = [&out](size_t from, size_t to)
    {
        Samples diff(out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(to));
        // Runs backwards, so each difference subtracts the previous sample before that sample is
        // itself overwritten. The first entry has no predecessor inside the window and is zeroed.
        for (size_t i = diff.size() - 1; i > 0; --i)
            diff[i] -= diff[i - 1];
        diff[0] = 0.0f;
        return rms(diff) / rms(out, from, to);
    };
    // Compares the window from 0.1 to 0.2 s with the window from 0.7 to 0.8 s.
    return toDb(brightness(4410, 8820) / brightness(30870, 35280));
}

TEST(Reverb, DampingDarkensTheTailAndDampZeroDoesNot)
{
    lw::ScopedFlushDenormals flush;
    EXPECT_NEAR(darkeningDb(0.0f), 0.0, 1.0) << "damp 0 lets highs ring as long as lows";
    // Damp 0 must stay within 1 dB, and damp 1 must lose more than 6 dB of relative highs between
    // the two windows.
    EXPECT_GT(darkeningDb(1.0f), 6.0);
}

TEST(Reverb, NonFiniteInputLeavesTheTankUsable)
{
    lw::ScopedFlushDenormals flush;
    for (float poison : { nanValue, infValue, -infValue })
    {
        SCOPED_TRACE(poison);
        ModuleHarness h("reverb", 44100.0f);
        h.setParam("mix", 1.0f);
        h.setParam("size", 1.0f);
        h.setParam("predelay", 0.0f);
        // The first 64 samples are NaN or ±infinity, then silence.
        h.setInputFunction("l", 1, [poison](int, long t) { return t < 64 ? poison : 0.0f; });
        h.render(44100);
        auto& reverb = moduleAs<lw::Reverb>(h);
        for (const auto& comb : reverb.combs)
            for (float x : comb.buffer)
                ASSERT_TRUE(std::isfinite(x));
        for (float x : reverb.predelay.buffer)
            ASSERT_TRUE(std::isfinite(x));

        // Silence the tail quickly, then the reverb answers a new impulse as new.
        h.setParam("size", 0.0f);
        h.setParam("damp", 1.0f);
        h.render(44100 * 4);
        const long start = h.samplesRendered();
        // impulseAt takes an absolute sample time, so the new impulse lands on the first sample of
        // the next render. The 1116 arrival then shows that the comb length and gain are
        // unchanged.
        h.setInputFunction("l", 1, impulseAt(start));
        const Samples out = h.render(2000, "l");
        EXPECT_TRUE(allFinite(out));
        EXPECT_LT(peak(out, 0, 1100), 1e-4) << "the tank was cleared";
        EXPECT_NEAR(out[1116], firstArrival, 1e-4);
    }
}

TEST(Reverb, InputLoudEnoughToOverflowTheTankNeverGivesInfinity)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("reverb", 44100.0f);
    h.setParam("mix", 1.0f);
    h.setParam("size", 1.0f);
    h.setParam("damp", 0.0f);
    // Each input is half of float's largest finite value, held for half a second at size 1 with no
    // damping. Combs ringing up toward 1/(1 - 0.98) times their input would pass the float range,
    // yet every output sample and comb buffer must stay finite.
    h.setInputFunction("l", 1, [](int, long t) { return t < 22050 ? 1.7e38f : 0.0f; });
    h.setInputFunction("r", 1, [](int, long t) { return t < 22050 ? 1.7e38f : 0.0f; });
    const Samples left = h.render(44100, "l");
    const Samples right = h.output("r");
    EXPECT_TRUE(allFinite(left));
    EXPECT_TRUE(allFinite(right));
    for (const auto& comb : moduleAs<lw::Reverb>(h).combs)
        for (float x : comb.buffer)
            ASSERT_TRUE(std::isfinite(x));
}
} // namespace
