/*
 * Tests the "atten" module's two independent halves, a and b. Each half scales its input by a
 * scale knob, adds an offset knob and clamps the result to ±12 V, without affecting the other
 * half. Each output also follows its own input's voice count.
 */
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

// A nullopt input leaves that half unpatched, so its output is the offset alone.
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
    // Worked cases: a with -3 V, scale -0.5, offset -1 gives 1.5 - 1 = 0.5 V; 5 V plus 10 gives 15
    // V, which clamps to 12 V; b with 100 V and scale -1 clamps to -12 V.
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
        // A peak equal to the mean's magnitude shows the output holds one constant value over all
        // 64 samples.
        EXPECT_NEAR(lwtest::peak(out), std::abs(c.expected), 1e-5);
        EXPECT_NEAR(lwtest::mean(h.output(isA ? "b" : "a")), 9.0, 1e-6);
    }
}

TEST(Attenuverter, EachOutputTakesItsOwnInputsVoiceCount)
{
    ModuleHarness h("atten", 48000.0f, 8);
    // Four voices on a with scale -1 must give four negated voices, while b's single voice stays
    // at one voice and 5 V.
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
} // namespace
