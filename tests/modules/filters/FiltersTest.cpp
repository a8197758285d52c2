// What the filters share. They run their voices side by side; what a voice
// hears must not depend on its neighbours, on the voice count of the moment or
// on how a host splits its blocks. The two resonant filters follow the played
// note alike and recover alike from a non-finite input.

#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

// A different tone per voice, 3 V.
float tone(int voice, long t)
{
    return static_cast<float>(3.0 * std::sin(2.0 * lw::piOf<double> * (110.0 + 37.0 * voice) * static_cast<double>(t) / rate));
}

double largestDifference(const Samples& a, const Samples& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

struct FilterCase
{
    const char* type;
    const char* port;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.type;
}

// Settings with a long memory, so that a lost state would be heard.
void ringing(ModuleHarness& h, const std::string& type)
{
    if (type == "eq")
    {
        h.setParam("low", 15.0f);
        h.setParam("mid", 12.0f);
        h.setParam("midfreq", 300.0f);
    }
    else if (type == "comb")
    {
        h.setParam("feedback", 0.95f);
        h.setParam("damp", 0.1f);
    }
    else
    {
        h.setParam("cutoff", 300.0f);
        h.setParam("reso", 0.9f);
    }
}

class FilterVoices : public ::testing::TestWithParam<FilterCase>
{
};

// Voice 7 falls silent while five, then two voices play, then resumes: it must
// go on from the state it had, as if the quiet stretch had never been. Many
// voices and few take different paths through the filters.
TEST_P(FilterVoices, VoiceAboveTheCountResumesFromItsState)
{
    const FilterCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long before = 1000, fewer = 400, fewest = 300, quiet = fewer + fewest, after = 600;

    ModuleHarness changing(c.type, rate, 1);
    ringing(changing, c.type);
    changing.setInputFunction("in", 8, tone);
    changing.render(before);
    changing.setInputFunction("in", 5, tone);
    changing.render(fewer);
    changing.setInputFunction("in", 2, tone);
    changing.render(fewest);
    changing.setInputFunction("in", 8, tone);
    const Samples resumed = changing.render(after, c.port, 7);

    ModuleHarness alone(c.type, rate, 1);
    ringing(alone, c.type);
    alone.setInputFunction("in", 1, [&](int, long t) { return tone(7, t < before ? t : t + quiet); });
    alone.render(before);
    const Samples expected = alone.render(after, c.port, 0);

    EXPECT_LE(largestDifference(resumed, expected), 1e-6);

    // The case is heard: starting that voice from rest would sound different.
    ModuleHarness fresh(c.type, rate, 1);
    ringing(fresh, c.type);
    fresh.setInputFunction("in", 1, [&](int, long t) { return tone(7, t + before + quiet); });
    EXPECT_GT(largestDifference(fresh.render(after, c.port, 0), expected), 0.05);
}

// Blocks of any length, the short ones included, give the samples whole sub-blocks give.
TEST_P(FilterVoices, ShortSubBlocksSoundLikeWholeOnes)
{
    const FilterCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long total = 6000;
    ModuleHarness whole(c.type, rate, 1), split(c.type, rate, 1);
    for (ModuleHarness* h : { &whole, &split })
    {
        ringing(*h, c.type);
        h->setInputFunction("in", 6, tone);
    }
    const Samples reference = whole.render(total, c.port, 4);

    Samples pieces;
    lwtest::renderInPieces(total,
                           [&](long n)
                           {
                               const Samples part = split.render(n, c.port, 4);
                               pieces.insert(pieces.end(), part.begin(), part.end());
                           });
    EXPECT_GT(lwtest::peak(reference), 0.5);
    EXPECT_LE(largestDifference(pieces, reference), 1e-6);
}

// A non-finite input on one voice spoils that voice's sub-block only: the
// voice recovers, and its neighbours never notice.
TEST_P(FilterVoices, NonFiniteInputStaysInItsVoice)
{
    const FilterCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness poisoned(c.type, rate, 1), clean(c.type, rate, 1);
    ringing(poisoned, c.type);
    ringing(clean, c.type);
    poisoned.setInputFunction("in", 6, [](int v, long t) { return v == 2 && t < 32 ? std::nanf("") : tone(v, t); });
    clean.setInputFunction("in", 6, tone);

    EXPECT_FALSE(lwtest::allFinite(poisoned.render(32, c.port, 2)));
    clean.render(32);
    const Samples recovered = poisoned.render(4800, c.port, 2);
    EXPECT_TRUE(lwtest::allFinite(recovered));
    EXPECT_GT(lwtest::rms(recovered, 2400), 0.05);
    clean.render(4800);
    for (int v : { 0, 1, 3, 4, 5 })
        EXPECT_LE(largestDifference(poisoned.output(c.port, v), clean.output(c.port, v)), 1e-6) << v;
}

// A cutoff or resonance moving on every sample, different per voice, as an
// envelope moves it, or both held: eight voices side by side give each voice
// what it gives alone, in blocks of any length.
struct MovingCase
{
    const char* type;
    const char* port;
    bool cutoffMoves;
    bool resoMoves;
};

void PrintTo(const MovingCase& c, std::ostream* os)
{
    *os << c.type << (c.cutoffMoves ? " cutoff" : "") << (c.resoMoves ? " reso" : "");
}

class FilterMovingVoices : public ::testing::TestWithParam<MovingCase>
{
};

TEST_P(FilterMovingVoices, EachVoiceSoundsAsItDoesAlone)
{
    const MovingCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long total = 3000;
    auto cutoffCv = [&](int v, long t)
    { return c.cutoffMoves ? static_cast<float>(4.0 * std::exp(-static_cast<double>(t) / (300.0 + 90.0 * v)) - 1.0) : 0.5f; };
    auto resoCv = [&](int v, long t) { return c.resoMoves ? static_cast<float>(5.0 * std::sin(0.003 * (v + 1) * t)) : 0.0f; };
    auto patch = [&](ModuleHarness& h, int voices, int first)
    {
        ringing(h, c.type);
        h.setInputFunction("in", voices, [&, first](int v, long t) { return tone(first + v, t); });
        h.setInputFunction("cutoff", voices, [&, first](int v, long t) { return cutoffCv(first + v, t); });
        h.setInputFunction("reso", voices, [&, first](int v, long t) { return resoCv(first + v, t); });
    };
    ModuleHarness lanes(c.type, rate, 1);
    patch(lanes, 8, 0);
    lanes.render(total);
    for (int v : { 0, 3, 7 })
    {
        ModuleHarness alone(c.type, rate, 1);
        patch(alone, 1, v);
        Samples pieces;
        lwtest::renderInPieces(total,
                               [&](long n)
                               {
                                   const Samples part = alone.render(n, c.port, 0);
                                   pieces.insert(pieces.end(), part.begin(), part.end());
                               });
        EXPECT_GT(lwtest::peak(pieces), 0.3) << v;
        // Within rounding: side by side and alone, the compiler may fuse different products.
        EXPECT_LE(largestDifference(lanes.output(c.port, v), pieces), 1e-5) << v;
    }
    // The voices differ, so a lane reading its neighbour's row would be heard.
    EXPECT_GT(largestDifference(lanes.output(c.port, 0), lanes.output(c.port, 7)), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Types, FilterMovingVoices,
                         ::testing::Values(MovingCase { "vcf", "lp", true, false }, MovingCase { "vcf", "hp", false, true },
                                           MovingCase { "vcf", "notch", true, true }, MovingCase { "vcf", "bp", false, false },
                                           MovingCase { "ladder", "lp24", true, false }, MovingCase { "ladder", "bp", false, true },
                                           MovingCase { "ladder", "lp12", true, true }),
                         [](const ::testing::TestParamInfo<MovingCase>& paramInfo)
                         {
                             return std::string(paramInfo.param.type) + "_" + paramInfo.param.port
                                    + (paramInfo.param.cutoffMoves ? "_cutoff" : "") + (paramInfo.param.resoMoves ? "_reso" : "");
                         });

INSTANTIATE_TEST_SUITE_P(Types, FilterVoices,
                         ::testing::Values(FilterCase { "eq", "out" }, FilterCase { "vcf", "lp" }, FilterCase { "ladder", "lp24" },
                                           FilterCase { "comb", "out" }),
                         [](const ::testing::TestParamInfo<FilterCase>& paramInfo) { return std::string(paramInfo.param.type); });

class FilterKeyTracking : public ::testing::TestWithParam<const char*>
{
};

// Keytrack 0.5: half an octave per octave of the played note, with the keyboard's voice count.
TEST_P(FilterKeyTracking, CutoffFollowsThePlayedNote)
{
    const std::string type = GetParam();
    const bool ladder = type == "ladder";
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(type, rate, 4);
    h.setParam("cutoff", 1000.0f);
    h.setParam("keytrack", 0.5f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    const float pitches[] = { 0.0f, 2.0f, -2.0f, 1.0f };
    for (int v = 0; v < 4; ++v)
        h.setKeyboard(v, pitches[v], true);
    // Each voice gets a sine at its expected cutoff.
    h.setInputFunction("in", 2,
                       [](int v, long t)
                       {
                           const double hz = v == 0 ? 1000.0 : 2000.0;
                           return static_cast<float>(0.05 * std::sin(2.0 * lw::piOf<double> * hz * t / rate));
                       });
    h.render(24000);
    h.render(24000);
    EXPECT_EQ(h.outputVoices(ladder ? "lp24" : "lp"), 4);
    for (int v = 0; v < 2; ++v)
    {
        const double hz = v == 0 ? 1000.0 : 2000.0;
        if (ladder) // four poles at the cutoff: -12 dB
            EXPECT_NEAR(lwtest::toDb(lwtest::amplitudeAt(h.output("lp24", v), rate, hz) / 0.05), -12.04, 0.3) << v;
        else // low- and high-pass meet at the cutoff
            EXPECT_NEAR(lwtest::amplitudeAt(h.output("lp", v), rate, hz) / lwtest::amplitudeAt(h.output("hp", v), rate, hz), 1.0, 0.02)
                << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FilterKeyTracking, ::testing::Values("vcf", "ladder"));

class FilterNonFiniteInput : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FilterNonFiniteInput, PoisonedSubBlockThenRecovers)
{
    const std::string type = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(type, rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setInputFunction("in", 1,
                       [](int, long t)
                       { return t < 32 ? std::nanf("") : static_cast<float>(std::sin(2.0 * lw::piOf<double> * 200.0 * t / rate)); });
    const char* port = type == "ladder" ? "lp24" : "lp";
    EXPECT_FALSE(lwtest::allFinite(h.render(32, port)));
    const Samples after = h.render(9600, port);
    EXPECT_TRUE(lwtest::allFinite(after));
    EXPECT_GT(lwtest::rms(after, 4800), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Types, FilterNonFiniteInput, ::testing::Values("vcf", "ladder"));
} // namespace
