// Attenuverter, CV mixer and crossfader: the voltages a patch receives.

#include "engine/modules/utilities/Crossfader.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

struct AttenCase
{
    const char* half; // "a" or "b"
    std::optional<float> input;
    float scale;
    float offset;
    float expected;
};

TEST(Attenuverter, ScalesInvertsOffsetsAndClampsEachHalf)
{
    const AttenCase cases[] = {
        { "a", std::nullopt, 1.0f, 3.5f, 3.5f }, // no input: the offset knob's fixed voltage
        { "b", std::nullopt, -1.0f, -7.0f, -7.0f }, { "a", 2.0f, -1.0f, 0.0f, -2.0f },    { "b", 2.0f, 0.5f, 1.0f, 2.0f },
        { "a", -3.0f, -0.5f, -1.0f, 0.5f },         { "a", 5.0f, 1.0f, 10.0f, 12.0f }, // 15 V
        { "b", -5.0f, 1.0f, -10.0f, -12.0f },       { "b", 100.0f, -1.0f, 0.0f, -12.0f },
    };
    for (const AttenCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "half " << c.half << " scale " << c.scale << " offset " << c.offset);
        ModuleHarness h("atten", 48000.0f, 8);
        const bool isA = c.half[0] == 'a';
        if (c.input)
            h.setInput(c.half, *c.input);
        // The other half carries something else and must not leak across.
        h.setInput(isA ? "b" : "a", 9.0f);
        h.setParam(isA ? "scale1" : "scale2", c.scale);
        h.setParam(isA ? "offset1" : "offset2", c.offset);
        const Samples out = h.render(64, c.half);
        EXPECT_EQ(h.outputVoices(c.half), 1);
        EXPECT_NEAR(lwtest::mean(out), c.expected, 1e-5);
        EXPECT_NEAR(lwtest::peak(out), std::abs(c.expected), 1e-5);
        EXPECT_NEAR(lwtest::mean(h.output(isA ? "b" : "a")), 9.0, 1e-6);
    }
}

TEST(Attenuverter, EachOutputTakesItsOwnInputsVoiceCount)
{
    ModuleHarness h("atten", 48000.0f, 8);
    h.setInputVoices("a", { 1.0f, 2.0f, 3.0f, 4.0f });
    h.setInput("b", 5.0f);
    h.setParam("scale1", -1.0f);
    h.render(32);
    ASSERT_EQ(h.outputVoices("a"), 4);
    EXPECT_EQ(h.outputVoices("b"), 1);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(lwtest::mean(h.output("a", v)), -(v + 1.0), 1e-6);
    EXPECT_NEAR(lwtest::mean(h.output("b")), 5.0, 1e-6);
}

struct CvMixCase
{
    std::vector<std::pair<float, float>> inputs; // (volts, level) at in1, in2, ...
    float offset;
    float sum;
    float meter;
};

TEST(CvMixer, SumsScaledInputsAndOffsetClampedToTwelveVolts)
{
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

struct FadeCase
{
    float fade;
    float depth;
    std::optional<float> cv;
    float expected; // with A = 2 V and B = -4 V
};

TEST(Crossfader, FadesLinearlyByKnobAndControlVoltage)
{
    const FadeCase cases[] = {
        { 0.0f, 1.0f, std::nullopt, 2.0f },  { 1.0f, 1.0f, std::nullopt, -4.0f }, { 0.5f, 1.0f, std::nullopt, -1.0f },
        { 0.25f, 1.0f, std::nullopt, 0.5f }, { 0.5f, 1.0f, 5.0f, -4.0f },         { 0.5f, -1.0f, 5.0f, 2.0f },
        { 0.0f, 1.0f, 10.0f, -4.0f },        { 0.0f, 1.0f, 2.5f, 0.5f },          { 1.0f, 0.5f, -10.0f, -1.0f },
        { 0.5f, 0.0f, 10.0f, -1.0f },
    };
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "fade " << c.fade << " depth " << c.depth << " cv " << c.cv.value_or(-99.0f));
        ModuleHarness h("xfade");
        h.setInput("a", 2.0f);
        h.setInput("b", -4.0f);
        if (c.cv)
            h.setInput("cv", *c.cv);
        h.setParam("fade", c.fade);
        h.setParam("depth", c.depth);
        const Samples out = h.render(64);
        EXPECT_NEAR(lwtest::mean(out), c.expected, 1e-5);
        EXPECT_NEAR(lwtest::peak(out), std::abs(c.expected), 1e-5);
    }
}

TEST(Crossfader, FadesEachVoiceByItsOwnControlVoltage)
{
    ModuleHarness h("xfade", 48000.0f, 8);
    h.setInputVoices("a", { 1.0f, 2.0f });
    h.setInput("b", 5.0f);
    h.setInputVoices("cv", { 0.0f, 10.0f, 0.0f });
    h.setParam("fade", 0.0f);
    h.render(32);
    ASSERT_EQ(h.outputVoices("out"), 3);
    EXPECT_NEAR(lwtest::mean(h.output("out", 0)), 1.0, 1e-6);
    EXPECT_NEAR(lwtest::mean(h.output("out", 1)), 5.0, 1e-6);
    EXPECT_NEAR(lwtest::mean(h.output("out", 2)), 0.0, 1e-6) << "A carries no third voice";
}

// A cable from the output back to an input reads the previous sub-block.
TEST(Crossfader, FedFromItsOwnOutputHearsTheLastSubBlock)
{
    for (const char* fedBack : { "a", "b" })
    {
        SCOPED_TRACE(fedBack);
        ModuleHarness h("xfade");
        const bool intoB = std::string(fedBack) == "b";
        h.setInput(intoB ? "a" : "b", 2.0f);
        lw::Module& m = h.module();
        m.inputs[static_cast<size_t>(intoB ? lw::Crossfader::bInput : lw::Crossfader::aInput)] = &m.outputs[lw::Crossfader::outOutput];
        h.setParam("fade", 0.5f);
        const Samples out = h.render(3 * lw::subBlockSize);
        const float expected[] = { 1.0f, 1.5f, 1.75f }; // half of 2 V plus half of the block before
        for (int block = 0; block < 3; ++block)
            for (int s = 0; s < lw::subBlockSize; ++s)
                ASSERT_FLOAT_EQ(out[static_cast<size_t>(block * lw::subBlockSize + s)], expected[block]) << "block " << block;
    }
}
} // namespace
