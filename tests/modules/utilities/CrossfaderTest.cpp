/*
 * Tests the "xfade" module. Its output moves linearly from input A to input B as position = fade +
 * depth·cv/10 goes from 0 to 1. The tests cover the knob and CV cases, per-voice CV, and a cable
 * fed back from the output, which reads the value the output held one sub-block earlier.
 */
#include "engine/modules/utilities/Crossfader.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

struct FadeCase
{
    float fade;
    float depth;
    std::optional<float> cv;
    // The expected output equals 2 + position·(-4 - 2), so position 0.25 gives 0.5 V.
    float expected; // with A = 2 V and B = -4 V
};

TEST(Crossfader, FadesLinearlyByKnobAndControlVoltage)
{
    // Traced examples: fade 0 with cv 2.5 gives 0 + 0.25 = 0.25, so 0.5 V; fade 1, depth 0.5, cv
    // -10 gives 1 - 0.5 = 0.5, so -1 V; depth -1 with cv 5 pulls fade 0.5 back to 0, so 2 V.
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
    // Three CV voices make three output voices. Voice 1 has cv 10, so it takes the one-voice B at
    // 5 V; voice 2 has no A voice, so it reads 0 V at position 0.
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
        // Points the input straight at the module's own output, bypassing the harness's patching.
        m.inputs[static_cast<size_t>(intoB ? lw::Crossfader::bInput : lw::Crossfader::aInput)] = &m.outputs[lw::Crossfader::outOutput];
        h.setParam("fade", 0.5f);
        const Samples out = h.render(3 * lw::subBlockSize);
        // Each block computes 0.5·2 + 0.5·previous block: with 0 V before the first block, that
        // gives 1, then 1 + 0.5 = 1.5, then 1 + 0.75 = 1.75.
        const float expected[] = { 1.0f, 1.5f, 1.75f }; // half of 2 V plus half of the block before
        for (int block = 0; block < 3; ++block)
            for (int s = 0; s < lw::subBlockSize; ++s)
                ASSERT_FLOAT_EQ(out[static_cast<size_t>(block * lw::subBlockSize + s)], expected[block]) << "block " << block;
    }
}
} // namespace
