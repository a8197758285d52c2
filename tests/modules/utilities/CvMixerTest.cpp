/*
 * Tests the "cvmix" module. Its sum output adds each input times its level knob, plus the offset,
 * clamped to ±12 V; inv carries the negated sum. Meter 0 shows |sum|/10, capped at 1. Further
 * tests cover short sub-blocks and a one-voice input spread over a polyphonic sum.
 */
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

struct CvMixCase
{
    // Entry k patches input in(k+1) and sets knob level(k+1); channels not listed stay unpatched.
    std::vector<std::pair<float, float>> inputs; // (volts, level) at in1, in2, ...
    float offset;
    float sum;
    float meter;
};

TEST(CvMixer, SumsScaledInputsAndOffsetClampedToTwelveVolts)
{
    // Worked cases: 3·1 + 2·(-1) + 1 = 2 V, meter 0.2; 10 + 10 + 5 = 25 V clamps to 12 V, meter
    // 1.0; six inputs at 0.5 V each plus -1 give 2 V.
    const CvMixCase cases[] = {
        { { { 3.0f, 1.0f }, { 2.0f, -1.0f } }, 1.0f, 2.0f, 0.2f },
        { {}, 4.0f, 4.0f, 0.4f }, // unpatched inputs add nothing at any level
        { { { 10.0f, 1.0f }, { 10.0f, 1.0f } }, 5.0f, 12.0f, 1.0f },
        { { { -10.0f, 1.0f }, { 10.0f, -1.0f } }, -3.0f, -12.0f, 1.0f },
        { { { 1.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.5f } }, -1.0f, 2.0f, 0.2f },
        { { { 4.0f, 0.25f } }, -6.0f, -5.0f, 0.5f },
    };
    for (const CvMixCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.inputs.size() << " inputs, offset " << c.offset);
        ModuleHarness h("cvmix");
        for (size_t k = 0; k < c.inputs.size(); ++k)
        {
            const std::string number = std::to_string(k + 1);
            h.setInput("in" + number, c.inputs[k].first);
            h.setParam("level" + number, c.inputs[k].second);
        }
        h.setParam("offset", c.offset);
        const Samples sum = h.render(64, "sum");
        EXPECT_EQ(h.outputVoices("sum"), 1);
        EXPECT_NEAR(lwtest::mean(sum), c.sum, 1e-5);
        EXPECT_NEAR(lwtest::mean(h.output("inv")), -c.sum, 1e-5);
        EXPECT_NEAR(h.module().meter(0), c.meter, 1e-5) << "lamp beside the offset knob";
    }
}

// A short sub-block's lamp reads its own samples only, not what its rows hold
// beyond them from the sub-block before.
TEST(CvMixer, ShortSubBlockLampReadsOnlyItsSamples)
{
    ModuleHarness h("cvmix");
    // in1 reads 10 V for the first 32 samples and 1 V after, so the 5-sample block that follows
    // must show 1 V, a meter of 0.1, not the earlier 10 V.
    h.setInputFunction("in1", [](long t) { return t < 32 ? 10.0f : 1.0f; });
    h.render(32);
    EXPECT_NEAR(h.module().meter(0), 1.0f, 1e-5);
    h.render(5);
    EXPECT_NEAR(h.module().meter(0), 0.1f, 1e-5);
}

TEST(CvMixer, OneVoiceInputReachesEveryVoiceOfAPolyphonicSum)
{
    ModuleHarness h("cvmix", 48000.0f, 8);
    h.setInputVoices("in1", { 0.0f, 1.0f, 2.0f, 3.0f });
    // The one-voice input adds 0.5 V to each of in1's four voices, so voice v sums to v + 0.5 and
    // inv carries the negation.
    h.setInput("in4", 0.5f); // an LFO, say
    h.render(32);
    ASSERT_EQ(h.outputVoices("sum"), 4);
    ASSERT_EQ(h.outputVoices("inv"), 4);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(lwtest::mean(h.output("sum", v)), v + 0.5, 1e-6);
        EXPECT_NEAR(lwtest::mean(h.output("inv", v)), -(v + 0.5), 1e-6);
    }
}
} // namespace
