#include "tests/kit/SequencingKit.h"

#include "engine/modules/sequencing/Quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::highRuns;
using lwtest::risingEdges;

// The scale table is constant data, usable at compile time: nothing is built
// on the audio thread.
static_assert(lw::scaleCount == 9, "nine scales");
static_assert(lw::scaleTable[1].count == 7 && lw::scaleTable[1].offsets[6] == 11.0f, "major scale");
static_assert(lw::scaleTable[5].count == 5 && lw::scaleTable[5].offsets[4] == 9.0f, "major pentatonic");

enum Scale
{
    chromatic,
    major,
    minor,
    dorian,
    mixolydian,
    pentatonicMajor,
    pentatonicMinor,
    blues,
    wholeTone
};

TEST(Quantizer, ScaleNamesAndOffsets)
{
    const std::vector<std::string> names
        = { "Chromatisch", "Dur", "Moll", "Dorisch", "Mixolydisch", "Pentatonik Dur", "Pentatonik Moll", "Blues", "Ganzton" };
    EXPECT_EQ(lw::scaleNames(), names);
    const std::vector<std::vector<float>> offsets = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 2, 4, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 8, 10 },
        { 0, 2, 3, 5, 7, 9, 10 },
        { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 2, 4, 7, 9 },
        { 0, 3, 5, 7, 10 },
        { 0, 3, 5, 6, 7, 10 },
        { 0, 2, 4, 6, 8, 10 },
    };
    for (int k = 0; k < lw::scaleCount; ++k)
    {
        const lw::Scale& scale = lw::scaleTable[k];
        EXPECT_EQ(std::vector<float>(scale.offsets, scale.offsets + scale.count), offsets[static_cast<size_t>(k)]) << k;
    }
}

TEST(Quantizer, SnapsToNearestScaleTone)
{
    struct Case
    {
        int scale;
        int root;
        float transpose;
        float semitonesIn;
        float semitonesOut;
    };
    const Case cases[] = {
        { major, 0, 0, 1.5f, 2 }, // nearer D than C#
        { major, 0, 0, 0.75f, 0 },
        { major, 2, 0, 3, 2 },                // between D and E: the tie goes down
        { major, 0, 0, -6, -7 },              // between F and G an octave down
        { pentatonicMajor, 0, 0, 11.5f, 12 }, // across the octave to the next root
        { major, 0, 0.5f, 2, 2.5f },          // fractional transposition
        { major, 0, -12, 4.2f, -8 },
        { chromatic, 0, 0, 0.49f, 0 },
        { chromatic, 0, 0, 0.5f, 0 }, // exact half: lower tone
        { blues, 9, 0, 12, 12 },      // A blues: C is its minor third
        { wholeTone, 1, 0, 0, -1 },   // C# whole tone: a tie between B and C# goes to B
        { minor, 11, 0, 6, 6 },       // H minor: F# is its fifth
        { dorian, 0, 0, 8.9f, 9 },
        { mixolydian, 7, 0, 17, 17 }, // G mixolydian: F is its seventh
        { pentatonicMinor, 0, 0, -1.4f, -2 },
        { major, 0, 0, 36.3f, 36 },
        // Ties reached only once 12 × in is rounded to a float: rounded apart
        // from the root's subtraction, they still go down.
        { major, 3, 0, 4, 3 },        // D# major: E lies between D# and F
        { chromatic, 4, 0, 5.5f, 5 }, // E chromatic: half a semitone above F
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " root " << c.root << " transpose " << c.transpose << " in "
                                          << c.semitonesIn);
        ModuleHarness d("quant");
        d.setParam("scale", static_cast<float>(c.scale));
        d.setParam("root", static_cast<float>(c.root));
        d.setParam("transpose", c.transpose);
        const float volts = c.semitonesIn / 12.0f;
        d.setInput("in", volts);
        d.render(64);
        EXPECT_EQ(d.outputVoices("out"), 1);
        EXPECT_NEAR(d.output("out")[63], c.semitonesOut / 12.0f, 1e-6f);
    }
}

// Every scale on every root across five octaves against a plain search of all
// its tones: positions an eighth of a semitone apart, each a sixteenth away
// from any midpoint, so the nearest tone is never in doubt.
TEST(Quantizer, SweepMatchesNearestToneSearch)
{
    auto nearest = [](const lw::Scale& scale, double position)
    {
        double best = 0.0, distance = 1.0e9;
        for (int octave = -5; octave <= 5; ++octave)
            for (int i = 0; i < scale.count; ++i)
            {
                const double tone = scale.offsets[i] + 12.0 * octave;
                if (std::abs(tone - position) < distance)
                {
                    distance = std::abs(tone - position);
                    best = tone;
                }
            }
        return best;
    };
    const long steps = 481;
    auto semitonesAt = [](long t) { return static_cast<float>(t) / 8.0f + 1.0f / 16.0f - 30.0f; };
    for (int k = 0; k < lw::scaleCount; ++k)
        for (int root = 0; root < 12; ++root)
        {
            SCOPED_TRACE(::testing::Message() << "scale " << k << " root " << root);
            ModuleHarness d("quant");
            d.setParam("scale", static_cast<float>(k));
            d.setParam("root", static_cast<float>(root));
            d.setInputFunction("in", [&](long t) { return semitonesAt(t) / 12.0f; });
            d.render(steps);
            int wrong = 0;
            for (long t = 0; t < steps; ++t)
            {
                const float volts = semitonesAt(t) / 12.0f;
                const double expected = nearest(lw::scaleTable[k], 12.0f * volts - static_cast<float>(root)) + root;
                wrong += std::abs(d.output("out")[static_cast<size_t>(t)] * 12.0 - expected) > 1e-4 ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
        }
}

// An unpatched input reads 0 V and is snapped like any other: the result is
// (root + transpose) / 12 V only for a root whose scale holds it, such as C.
TEST(Quantizer, UnpatchedInputSnapsZeroVolts)
{
    struct Case
    {
        int scale;
        int root;
        float transpose;
        float semitonesOut;
        long pulses;
    };
    const Case cases[] = {
        { major, 0, 0, 0, 0 },           { major, 0, 3, 3, 1 }, { major, 2, 0, -1, 1 }, // D major: C# is its nearest tone to C
        { pentatonicMajor, 5, 0, 0, 0 },                                                // F pentatonic holds C
        { wholeTone, 1, 2, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " root " << c.root);
        ModuleHarness d("quant");
        d.setParam("scale", static_cast<float>(c.scale));
        d.setParam("root", static_cast<float>(c.root));
        d.setParam("transpose", c.transpose);
        d.render(1000);
        EXPECT_EQ(d.outputVoices("out"), 1);
        EXPECT_NEAR(d.output("out").back(), c.semitonesOut / 12.0f, 1e-6f);
        const auto edges = risingEdges(d.output("trig"));
        EXPECT_EQ(static_cast<long>(edges.size()), c.pulses);
        if (! edges.empty())
        {
            EXPECT_EQ(edges[0], 0) << "only at the first sample";
        }
    }
}

TEST(Quantizer, ChangePulseLengthAndTiming)
{
    struct Case
    {
        float rate;
        long samples;
    };
    for (const Case c : { Case { 48000.0f, 97 }, Case { 44100.0f, 89 } })
    {
        SCOPED_TRACE(c.rate);
        ModuleHarness d("quant", c.rate);
        d.setInput("in", 0.125f);
        d.render(3000);
        EXPECT_EQ(risingEdges(d.output("trig")), std::vector<long> { 0 });
        EXPECT_EQ(highRuns(d.output("trig")), std::vector<long> { c.samples });
        EXPECT_FLOAT_EQ(lwtest::peak(d.output("trig")), 10.0f);
    }

    // An input moving within one scale tone gives no pulse; crossing to the
    // next tone gives one.
    ModuleHarness d("quant");
    d.setInputFunction("in", [](long t) { return t < 1000 ? 0.01f : t < 2000 ? 0.05f : 0.1f; });
    d.render(3000);
    EXPECT_EQ(risingEdges(d.output("trig")), std::vector<long> { 2000 });
}

TEST(Quantizer, ScaleOrRootChangeThatMovesOutputPulses)
{
    ModuleHarness d("quant");
    d.setInput("in", 0.25f); // 3 semitones: D in C major
    d.render(500);
    EXPECT_EQ(risingEdges(d.output("trig")), std::vector<long> { 0 });
    d.setParam("scale", static_cast<float>(minor)); // E flat
    d.render(500);
    EXPECT_EQ(risingEdges(d.output("trig")), std::vector<long> { 0 });
    EXPECT_NEAR(d.output("out").back(), 3.0f / 12.0f, 1e-6f);
    d.setParam("scale", static_cast<float>(pentatonicMinor)); // also holds E flat
    d.render(500);
    EXPECT_TRUE(risingEdges(d.output("trig")).empty());
    d.setParam("root", 1.0f); // C# minor pentatonic: E
    d.render(500);
    EXPECT_EQ(risingEdges(d.output("trig")), std::vector<long> { 0 });
    EXPECT_NEAR(d.output("out").back(), 4.0f / 12.0f, 1e-6f);
}

TEST(Quantizer, EachVoiceHasItsOwnPulses)
{
    ModuleHarness d("quant");
    // Voice v moves from 0 V to v + 1 semitones at sample 500 × (v + 1).
    d.setInputFunction("in", 4, [](int v, long t) { return t < 500 * (v + 1) ? 0.0f : (v + 1) / 12.0f; });
    d.render(3000);
    EXPECT_EQ(d.outputVoices("out"), 4);
    EXPECT_EQ(d.outputVoices("trig"), 4);
    const float expected[4] = { 0.0f, 2.0f, 2.0f, 4.0f }; // C major: C#→C, D, D#→D, E
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_NEAR(d.output("out", v).back(), expected[v] / 12.0f, 1e-6f);
        const std::vector<long> pulses = v == 0 ? std::vector<long> {} : std::vector<long> { 500L * (v + 1) };
        EXPECT_EQ(risingEdges(d.output("trig", v)), pulses);
    }
}

// A non-finite input must not poison the stored pitch: the change pulses keep
// working once the input is finite again.
TEST(Quantizer, RecoversFromNonFiniteInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE(bad);
        ModuleHarness d("quant");
        d.setInputFunction("in", [bad](long t) { return t < 100 ? bad : t < 1000 ? 7.0f / 12.0f : 4.0f / 12.0f; });
        d.render(2000);
        EXPECT_TRUE(lwtest::allFinite(d.output("out")));
        EXPECT_EQ(risingEdges(d.output("trig")), (std::vector<long> { 100, 1000 }));
        EXPECT_NEAR(d.output("out").back(), 4.0f / 12.0f, 1e-6f);
    }
}
} // namespace
