// LFO: periods free and in tempo, wraps, random values, ranges and voices.

#include "engine/ModuleRules.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

enum Sync
{
    freeRunning = 0,
    whole4 = 1,
    whole2 = 2,
    whole = 3,
    half = 4,
    quarter = 5,
    quarterTriplet = 6,
    eighth = 7,
    eighthTriplet = 8,
    sixteenth = 9
};

// Absolute sample indices at which the saw falls back, i.e. the cycle wraps.
// Renders in chunks so long cycles need little memory.
std::vector<long> wrapsOf(ModuleHarness& h, long numSamples)
{
    std::vector<long> wraps;
    float previous = std::numeric_limits<float>::lowest();
    const long chunk = 48000;
    for (long done = 0; done < numSamples; done += chunk)
    {
        const long start = h.samplesRendered();
        const Samples saw = h.render(std::min(chunk, numSamples - done), "saw");
        for (size_t i = 0; i < saw.size(); ++i)
        {
            if (saw[i] < previous - 1.0f)
                wraps.push_back(start + static_cast<long>(i));
            previous = saw[i];
        }
    }
    return wraps;
}

double meanPeriod(const std::vector<long>& wraps)
{
    if (wraps.size() < 2)
        return 0.0;
    return static_cast<double>(wraps.back() - wraps.front()) / static_cast<double>(wraps.size() - 1);
}

TEST(Lfo, OneHertzFreeSawRisesOverOneSecondAndSquareHalvesIt)
{
    ModuleHarness h("lfo");
    const Samples saw = h.render(48000 * 3, "saw");
    const Samples sqr = h.output("sqr");
    // One step of the phase per sample, starting from zero: the first sample is one step in.
    EXPECT_NEAR(saw[0], -5.0 + 10.0 / 48000.0, 1e-4);
    EXPECT_NEAR(saw[23999], 0.0, 1e-3);
    EXPECT_NEAR(saw[47998], 5.0, 1e-3);
    for (long i = 0; i < 23999; ++i)
        ASSERT_EQ(sqr[static_cast<size_t>(i)], 5.0f) << i;
    for (long i = 24001; i < 47998; ++i)
        ASSERT_EQ(sqr[static_cast<size_t>(i)], -5.0f) << i;

    std::vector<long> wraps;
    for (size_t i = 1; i < saw.size(); ++i)
        if (saw[i] < saw[i - 1])
            wraps.push_back(static_cast<long>(i));
    ASSERT_EQ(wraps.size(), 2u);
    EXPECT_NEAR(static_cast<double>(wraps[0]), 47999.0, 1.0);
    EXPECT_NEAR(static_cast<double>(wraps[1] - wraps[0]), 48000.0, 1.0);
    // Half of each whole cycle is high at pulse width 0.5.
    long high = 0;
    for (long i = wraps[0]; i < wraps[1]; ++i)
        high += sqr[static_cast<size_t>(i)] > 0.0f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(high), 24000.0, 1.0);
}

// At a power-of-two rate the phase steps are exact, so every edge is exact.
TEST(Lfo, ExactStepsGiveSampleExactEdges)
{
    ModuleHarness h("lfo", 65536.0f);
    const Samples saw = h.render(65536 * 2, "saw");
    const Samples sqr = h.output("sqr");
    const Samples tri = h.output("tri");
    EXPECT_EQ(lwtest::firstCrossing(sqr, 0.0f, false), 32767);
    EXPECT_EQ(saw[65534], 5.0f - 10.0f / 65536.0f);
    EXPECT_EQ(saw[65535], -5.0f);
    // The triangle starts a cycle at -5 V and peaks at +5 V in its middle.
    EXPECT_EQ(tri[65535], -5.0f);
    EXPECT_EQ(tri[65535 + 32768], 5.0f);
    EXPECT_EQ(sqr[65535], 5.0f);
}

struct RateCase
{
    float rate;
    float volts;
    double hertz;
};

class LfoRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(LfoRate, EachVoltAtTheRateInputDoublesTheSpeed)
{
    const RateCase c = GetParam();
    ModuleHarness h("lfo");
    h.setParam("rate", c.rate);
    if (c.volts != 0.0f)
        h.setInput("rate", c.volts);
    const long length = static_cast<long>(48000.0 * 4.0 / c.hertz) + 100;
    const double period = meanPeriod(wrapsOf(h, length));
    EXPECT_NEAR(period, 48000.0 / c.hertz, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LfoRate,
                         ::testing::Values(RateCase { 1.0f, 0.0f, 1.0 }, RateCase { 1.0f, 1.0f, 2.0 }, RateCase { 1.0f, -1.0f, 0.5 },
                                           RateCase { 4.0f, 2.0f, 16.0 }, RateCase { 4.0f, 0.5f, 4.0 * std::sqrt(2.0) },
                                           RateCase { 40.0f, 0.0f, 40.0 }, RateCase { 0.01f, 8.0f, 2.56 }));

struct DivisionCase
{
    int sync;
    double samplesPerCycle; // at 120 BPM, 48 kHz: 24000 samples per quarter note
};

class LfoTempo : public ::testing::TestWithParam<DivisionCase>
{
};

TEST_P(LfoTempo, TransportStoppedRunsAtTheNoteValueOfTheTempo)
{
    const DivisionCase c = GetParam();
    ModuleHarness h("lfo");
    h.setParam("sync", static_cast<float>(c.sync));
    // The rate knob and its input play no part in tempo mode.
    h.setParam("rate", 40.0f);
    h.setInput("rate", 3.0f);
    h.setTransport(120.0, false, 0.0);
    const std::vector<long> wraps = wrapsOf(h, static_cast<long>(c.samplesPerCycle * 2.0) + 100);
    ASSERT_EQ(wraps.size(), 2u);
    EXPECT_NEAR(static_cast<double>(wraps[0]), c.samplesPerCycle - 1.0, 1.0);
    EXPECT_NEAR(static_cast<double>(wraps[1] - wraps[0]), c.samplesPerCycle, 1.0);
}

INSTANTIATE_TEST_SUITE_P(NoteValues, LfoTempo,
                         ::testing::Values(DivisionCase { whole4, 384000.0 }, DivisionCase { whole2, 192000.0 },
                                           DivisionCase { whole, 96000.0 }, DivisionCase { half, 48000.0 },
                                           DivisionCase { quarter, 24000.0 }, DivisionCase { quarterTriplet, 16000.0 },
                                           DivisionCase { eighth, 12000.0 }, DivisionCase { eighthTriplet, 8000.0 },
                                           DivisionCase { sixteenth, 6000.0 }));

TEST(Lfo, TransportPlayingPutsPhaseZeroOnTheHostsNoteValues)
{
    struct Case
    {
        int sync;
        double bpm, ppqAtStart;
        std::vector<double> wrapPpq; // host positions where a cycle starts
    };
    const std::vector<Case> cases = {
        { quarter, 120.0, 0.25, { 1.0, 2.0, 3.0 } },
        { half, 90.0, 0.5, { 2.0, 4.0 } },
        { quarterTriplet, 120.0, 0.0, { 2.0 / 3.0, 4.0 / 3.0, 2.0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sync);
        ModuleHarness h("lfo");
        h.setParam("sync", static_cast<float>(c.sync));
        h.setTransport(c.bpm, true, c.ppqAtStart);
        const double samplesPerQuarter = 48000.0 * 60.0 / c.bpm;
        const long length = static_cast<long>((c.wrapPpq.back() - c.ppqAtStart) * samplesPerQuarter) + 100;
        const std::vector<long> wraps = wrapsOf(h, length);
        ASSERT_EQ(wraps.size(), c.wrapPpq.size());
        for (size_t i = 0; i < wraps.size(); ++i)
            EXPECT_NEAR(static_cast<double>(wraps[i]), (c.wrapPpq[i] - c.ppqAtStart) * samplesPerQuarter, 1.0);
    }
}

TEST(Lfo, StartingTheTransportJumpsToTheHostPosition)
{
    ModuleHarness h("lfo");
    h.setParam("sync", whole);
    h.setTransport(120.0, false, 0.0);
    h.render(1000);
    // 2.5 quarter notes into a cycle of four.
    h.setTransport(120.0, true, 2.5);
    const Samples saw = h.render(32, "saw");
    EXPECT_NEAR(saw[0], 5.0 * (2.0 * 0.625 - 1.0), 1e-4);
}

TEST(Lfo, RandomOutputIsZeroUntilTheFirstWrapThenDrawsOncePerCycle)
{
    ModuleHarness h("lfo");
    h.setParam("rate", 40.0f);
    const Samples rnd = h.render(48000, "rnd");
    const Samples saw = h.output("saw");
    lw::Xorshift expected; // the generator's documented seed and steps
    long cycles = 0;
    float current = 0.0f;
    for (size_t i = 0; i < rnd.size(); ++i)
    {
        if (i > 0 && saw[i] < saw[i - 1])
        {
            current = expected.nextBipolar() * 5.0f;
            ++cycles;
        }
        ASSERT_EQ(rnd[i], current) << "sample " << i << " cycle " << cycles;
    }
    EXPECT_NEAR(static_cast<double>(cycles), 40.0, 1.0);
    EXPECT_EQ(rnd[0], 0.0f);
}

TEST(Lfo, HostJumpingBackDrawsANewRandomValue)
{
    ModuleHarness h("lfo");
    h.setParam("sync", whole);
    h.setTransport(120.0, true, 1.0);
    const Samples first = h.render(256, "rnd");
    EXPECT_EQ(first.back(), 0.0f);
    h.setTransport(120.0, true, 0.5); // a loop back in the same cycle
    const Samples after = h.render(32, "rnd");
    EXPECT_NE(after[0], 0.0f);
}

TEST(Lfo, ResetRestartsTheCycleOnItsRisingEdgeWithoutANewRandomValue)
{
    ModuleHarness h("lfo");
    h.setParam("rate", 10.0f);
    h.render(6000); // past a wrap, so "rnd" holds a drawn value
    const float drawn = h.output("rnd").back();
    ASSERT_NE(drawn, 0.0f);
    const long at = h.samplesRendered() + 50;
    // A held-high reset acts once, at its edge; 1 V is enough.
    h.setInputFunction("reset", 1, [at](int, long t) { return t >= at ? 1.0f : 0.0f; });
    const Samples saw = h.render(2000, "saw");
    const Samples rnd = h.output("rnd");
    // The reset sample is one step into the new cycle.
    EXPECT_NEAR(saw[50], -5.0 + 10.0 * 10.0 / 48000.0, 1e-4);
    EXPECT_GT(saw[49], saw[50]);
    for (size_t i = 51; i < saw.size(); ++i)
        ASSERT_GT(saw[i], saw[i - 1]) << i;
    for (float value : rnd)
        ASSERT_EQ(value, drawn);
}

// A cable pulled while the reset is high leaves 0 V behind: the next high
// signal patched in is a rising edge again.
TEST(Lfo, ResetUnpluggedWhileHighRestartsTheCycleWhenPatchedHighAgain)
{
    ModuleHarness h("lfo");
    h.setParam("rate", 1.0f);
    h.setInput("reset", 10.0f);
    h.render(64);
    h.unpatch("reset");
    h.render(3200);
    h.setInput("reset", 10.0f);
    const Samples saw = h.render(64, "saw");
    EXPECT_NEAR(saw[0], -5.0 + 10.0 * 1.0 / 48000.0, 1e-4);
}

TEST(Lfo, UnipolarShiftsEveryOutputToZeroToTenVolts)
{
    ModuleHarness h("lfo");
    h.setParam("rate", 40.0f);
    h.setParam("polarity", 1.0f);
    h.render(48000);
    for (const char* port : { "sin", "tri", "saw", "sqr", "rnd" })
    {
        const Samples s = h.output(port);
        double lo = 1e9, hi = -1e9;
        for (float v : s)
        {
            lo = std::min(lo, static_cast<double>(v));
            hi = std::max(hi, static_cast<double>(v));
        }
        SCOPED_TRACE(port);
        EXPECT_GE(lo, 0.0);
        EXPECT_LE(hi, 10.0);
        if (std::string(port) != "rnd")
        {
            EXPECT_NEAR(lo, 0.0, 0.01);
            EXPECT_NEAR(hi, 10.0, 0.01);
        }
    }
    for (float v : h.output("sqr"))
        ASSERT_TRUE(v == 0.0f || v == 10.0f);
    // The first cycle's random value is the unipolar middle, 5 V.
    EXPECT_EQ(h.output("rnd")[0], 5.0f);
}

TEST(Lfo, PulseWidthSetsTheHighShareOfTheSquare)
{
    for (float pw : { 0.05f, 0.25f, 0.5f, 0.95f })
    {
        ModuleHarness h("lfo");
        h.setParam("rate", 10.0f);
        h.setParam("pw", pw);
        const Samples sqr = h.render(48000, "sqr");
        long high = 0;
        for (float v : sqr)
            high += v > 0.0f ? 1 : 0;
        EXPECT_NEAR(static_cast<double>(high) / 48000.0, pw, 0.001) << pw;
    }
}

TEST(Lfo, MultiVoiceInputsActThroughVoiceZeroAndOutputsStayOneVoice)
{
    ModuleHarness h("lfo", 48000.0f, 8);
    h.setParam("rate", 2.0f);
    h.setInputVoices("rate", { 0.0f, 3.0f, 3.0f });
    // Voice 1 of the reset toggles fast; voice 0 stays low.
    h.setInputFunction("reset", 2, [](int v, long t) { return v == 1 && (t / 10) % 2 == 0 ? 10.0f : 0.0f; });
    const double period = meanPeriod(wrapsOf(h, 48000 * 2));
    EXPECT_NEAR(period, 24000.0, 1.0);
    for (const char* port : { "sin", "tri", "saw", "sqr", "rnd" })
        EXPECT_EQ(h.outputVoices(port), 1) << port;
}

TEST(Lfo, MeterFollowsTheBipolarSine)
{
    for (float polarity : { 0.0f, 1.0f })
    {
        ModuleHarness h("lfo");
        h.setParam("polarity", polarity);
        h.render(12000); // a quarter cycle: the sine's top
        EXPECT_NEAR(h.module().meter(0), 1.0, 1e-4);
        h.render(24000); // three quarters: its bottom
        EXPECT_NEAR(h.module().meter(0), 0.0, 1e-4);
    }
}

TEST(Lfo, NonFiniteRateInputOrTempoDoNotStopTheOscillator)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { nan, inf, -inf })
    {
        ModuleHarness free("lfo");
        free.setInput("rate", bad);
        free.render(512);
        EXPECT_TRUE(lwtest::allFinite(free.output("sin")));
        free.setInput("rate", 0.0f);
        EXPECT_NEAR(meanPeriod(wrapsOf(free, 48000 * 3)), 48000.0, 1.0) << bad;
    }

    // A broken host position while playing, then the transport stops.
    ModuleHarness synced("lfo");
    synced.setParam("sync", quarter);
    synced.setTransport(120.0, true, std::numeric_limits<double>::quiet_NaN());
    synced.render(512);
    EXPECT_TRUE(lwtest::allFinite(synced.output("sin")));
    synced.setTransport(120.0, false, 0.0);
    EXPECT_NEAR(meanPeriod(wrapsOf(synced, 24000 * 3)), 24000.0, 1.0);

    synced.setTransport(std::numeric_limits<double>::infinity(), false, 0.0);
    synced.render(512);
    EXPECT_TRUE(lwtest::allFinite(synced.output("saw")));
    synced.setTransport(120.0, false, 0.0);
    EXPECT_NEAR(meanPeriod(wrapsOf(synced, 24000 * 3)), 24000.0, 1.0);
}

TEST(Lfo, HostPositionJustBelowZeroIsTheCycleStart)
{
    ModuleHarness h("lfo");
    h.setParam("sync", quarter);
    h.setTransport(120.0, true, -1e-18);
    const Samples saw = h.render(32, "saw");
    // Not a one-sample spike to the top of the saw.
    EXPECT_EQ(saw[0], -5.0f);
    EXPECT_LT(saw[1], -4.99f);
}
} // namespace
