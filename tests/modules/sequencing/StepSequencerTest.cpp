/*
 * Drives the "seq" step sequencer through ModuleHarness and checks its gate, pitch and
 * end-of-cycle outputs, its step index, its clock state and its eight lamps. Each step's pitch is
 * set to its own number of semitones, so a decoded output voltage names the step that is sounding.
 * Ticks come from three sources: the host transport, the internal clock at the chosen division, or
 * pulses on the clock input. At 120 BPM and 48 kHz a quarter note is 24000 samples. Sample indexes
 * in each check count from the start of the render call that produced them.
 */
#include "tests/kit/SequencingKit.h"

#include "engine/modules/sequencing/StepSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::highRuns;
using lwtest::risingEdges;
using lwtest::spacings;

// Steps 1 to 8 hold 1 to 8 semitones, so the pitch names the step.
ModuleHarness numberedSequencer()
{
    // Step k holds k semitones, so an output of k/12 V means step k is sounding.
    ModuleHarness d("seq");
    for (int k = 1; k <= 8; ++k)
        d.setParam("step" + std::to_string(k), static_cast<float>(k));
    return d;
}

// The step number heard at each of the given samples.
std::vector<int> stepsAt(const lwtest::Samples& voct, const std::vector<long>& at)
{
    // The output is multiplied by 12 and rounded to the nearest integer, which absorbs float
    // error; for example, 3/12 V times 12 may land just off 3 but still gives step 3.
    std::vector<int> steps;
    for (float v : lwtest::valuesAt(voct, at))
        steps.push_back(static_cast<int>(std::lround(v * 12.0f)));
    return steps;
}

// Lamp k+1 counts as lit only when meter(k) is exactly 1.0, so a partly lit lamp is treated as
// dark.
std::vector<int> litLamps(lw::Module& m)
{
    std::vector<int> lit;
    for (int k = 0; k < 8; ++k)
        if (m.meter(k) == 1.0f)
            lit.push_back(k + 1);
    return lit;
}

TEST(StepSequencer, FollowsPlayingHostPosition)
{
    ModuleHarness d = numberedSequencer();
    d.setParam("div", 1.0f); // "1/8"
    // A "1/8" step is half a beat, or 12000 samples, and the default gate length of 0.5 keeps each
    // gate high for 6000 samples.
    d.setTransport(120.0, true, 0.0);
    d.render(48000);
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, 12000, 24000, 36000 }));
    EXPECT_EQ(highRuns(d.output("gate")), (std::vector<long> { 6000, 6000, 6000, 6000 }));
    EXPECT_EQ(stepsAt(d.output("voct"), { 0, 12000, 24000, 36000 }), (std::vector<int> { 1, 2, 3, 4 }));

    // Started off the grid, ticks still fall on multiples of half a quarter
    // note. A tempo whose step per sample is exact in binary (2^-14 quarter
    // notes) keeps the host positions free of rounding: a step is 8192 samples.
    ModuleHarness late = numberedSequencer();
    late.setParam("div", 1.0f);
    late.setParam("gatelen", 0.05f);
    // At 175.78125 BPM and 48 kHz, each sample advances 2^-14 beats, so a half-beat step is 8192
    // samples. Starting at beat 0.25, the next grid point at 0.5 is 4096 samples away.
    late.setTransport(175.78125, true, 0.25);
    late.render(24000);
    EXPECT_EQ(risingEdges(late.output("gate")), (std::vector<long> { 0, 4096, 12288, 20480 }));
}

TEST(StepSequencer, InternalClockTickSpacingPerDivision)
{
    struct Case
    {
        float div;
        const char* name;
        double beats;
        long spacing; // at 120 BPM, 48 kHz
    };
    const Case cases[] = {
        { 0, "1/4", 1.0, 24000 },  { 1, "1/8", 0.5, 12000 },        { 2, "1/8T", 1.0 / 3.0, 8000 },
        { 3, "1/16", 0.25, 6000 }, { 4, "1/16T", 1.0 / 6.0, 4000 }, { 5, "1/32", 0.125, 3000 },
    };
    ASSERT_EQ(lw::stepDivisions().size(), 6u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lw::stepDivisions()[static_cast<size_t>(c.div)], c.name);
        EXPECT_DOUBLE_EQ(lw::stepBeats(c.div), c.beats);
        ModuleHarness d("seq");
        d.setParam("div", c.div);
        d.setParam("gatelen", 0.05f); // the first gate, from the initial period, ends before the next tick
        // Rendering five spacings gives ticks at 0, s, 2s, 3s and 4s; the tick at 5s would fall
        // past the last sample.
        d.render(c.spacing * 5);
        const auto edges = risingEdges(d.output("gate"));
        ASSERT_EQ(edges.size(), 5u);
        EXPECT_EQ(edges.front(), 0) << "the first sample of a run is a tick";
        for (long s : spacings(edges))
            EXPECT_EQ(s, c.spacing);
    }
}

TEST(StepSequencer, ExternalClockMeasuresPeriodForGateLength)
{
    ModuleHarness d = numberedSequencer();
    d.setParam("gatelen", 0.25f);
    d.setInputFunction("clock", lwtest::pulseTrain(1000, 10));
    d.render(5000);
    // The first gate still uses the initial 12000-sample period and runs into
    // the second tick; from the second pulse on the period is 1000.
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, 2000, 3000, 4000 }));
    // The tick at 1000 falls inside the first gate, which is 0.25 × 12000 = 3000 samples long.
    // That tick restarts the gate with the measured period of 1000, so this first run lasts 1000 +
    // 250 = 1250 samples.
    EXPECT_EQ(highRuns(d.output("gate")), (std::vector<long> { 1250, 250, 250, 250 }));
    EXPECT_EQ(d.as<lw::StepSequencer>().clock.period, 1000);
}

TEST(StepSequencer, TickIntervalsOfEightSamplesOrLessKeepThePeriod)
{
    struct Case
    {
        long spacing;
        int period;
    };
    // The first 3000 samples of 1000-sample pulses set the period to 1000. Pulses 5 or 8 samples
    // apart leave it unchanged, while pulses 9 apart replace it with 9.
    for (const Case c : { Case { 5, 1000 }, Case { 8, 1000 }, Case { 9, 9 } })
    {
        SCOPED_TRACE(c.spacing);
        ModuleHarness d("seq");
        d.setInputFunction("clock", lwtest::pulseTrain(1000));
        d.render(3000);
        d.setInputFunction("clock", lwtest::pulseTrain(c.spacing, 1, 3000));
        d.render(200);
        EXPECT_EQ(d.as<lw::StepSequencer>().clock.period, c.period);
    }
}

TEST(StepSequencer, LengthWrapsAndEndPulseMarksLastStep)
{
    struct Case
    {
        float length;
        std::vector<int> steps;
        std::vector<long> endPulses;
    };
    const Case cases[] = {
        { 3, { 1, 2, 3, 1, 2, 3 }, { 2000, 5000 } },
        { 1, { 1, 1, 1, 1, 1, 1 }, { 0, 1000, 2000, 3000, 4000, 5000 } },
        { 8, { 1, 2, 3, 4, 5, 6 }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        ModuleHarness d = numberedSequencer();
        d.setParam("length", c.length);
        d.setInputFunction("clock", lwtest::pulseTrain(1000));
        d.render(6000);
        EXPECT_EQ(stepsAt(d.output("voct"), { 0, 1000, 2000, 3000, 4000, 5000 }), c.steps);
        EXPECT_EQ(risingEdges(d.output("eoc")), c.endPulses);
        for (long run : highRuns(d.output("eoc")))
            EXPECT_EQ(run, 97);
    }
}

TEST(StepSequencer, ShorteningLengthWrapsByRemainder)
{
    ModuleHarness d = numberedSequencer();
    d.setInputFunction("clock", lwtest::pulseTrain(1000));
    d.render(6500); // ticks 0..6000: on step 7
    // The step index is zero-based: seven ticks from 0 to 6000 leave it at 6, the seventh step.
    EXPECT_EQ(d.as<lw::StepSequencer>().step, 6);
    d.setParam("length", 4.0f);
    d.render(1000);
    EXPECT_EQ(stepsAt(d.output("voct"), { 600 }), std::vector<int> { 4 });
    // The next tick, at 7000, falls 500 samples into this render. It would have advanced the index
    // to 7, which with length 4 wraps to 7 % 4 = 3, the fourth step, and so also fires the end
    // pulse.
    EXPECT_EQ(risingEdges(d.output("eoc")), std::vector<long> { 500 }) << "the fourth step is now the last";
}

TEST(StepSequencer, ResetPlaysFirstStepAtNextTickAndClearsLamps)
{
    ModuleHarness d = numberedSequencer();
    d.setInputFunction("clock", lwtest::pulseTrain(1000));
    d.setInputFunction("reset", lwtest::pulseTrain(1000000, 10, 2500));
    d.render(2600);
    // An index of -1 means no step is current until the next tick, at 3000, plays step 1.
    EXPECT_EQ(d.as<lw::StepSequencer>().step, -1);
    EXPECT_TRUE(litLamps(d.module()).empty());
    // Before the next tick the first step's pitch is shown; the running gate
    // was not cut.
    EXPECT_EQ(stepsAt(d.output("voct"), { 2499, 2500 }), (std::vector<int> { 3, 1 }));
    d.render(1000);
    EXPECT_EQ(stepsAt(d.output("voct"), { 500 }), std::vector<int> { 1 });
    EXPECT_EQ(litLamps(d.module()), std::vector<int> { 1 });
}

TEST(StepSequencer, ResetRestartsInternalClock)
{
    ModuleHarness d = numberedSequencer();
    d.setParam("div", 1.0f);
    d.setInputFunction("reset", lwtest::pulseTrain(1000000, 10, 33000));
    d.render(48000);
    // The reset pulse at 33000 sounds a tick at once and then counts a fresh 12000 samples from
    // there, giving the next tick at 45000.
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, 12000, 24000, 33000, 45000 }));
    EXPECT_EQ(stepsAt(d.output("voct"), { 0, 12000, 24000, 33000, 45000 }), (std::vector<int> { 1, 2, 3, 1, 2 }));
}

TEST(StepSequencer, StoppedHostLeavesInternalClockOnItsOwnPosition)
{
    ModuleHarness d = numberedSequencer();
    d.setParam("div", 1.0f);
    d.setTransport(120.0, true, 100.0);
    d.render(6000);
    // The host position never moved beatPos; it restarts counting from 0.
    d.setTransport(120.0, false, 100.25);
    d.render(24000);
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, 12000 }));
    // 24000 samples at 120 BPM is one beat, so a beatPos of 1.0 shows counting started at 0 rather
    // than at 100.25.
    EXPECT_NEAR(d.as<lw::StepSequencer>().clock.beatPos, 1.0, 1e-6);
}

TEST(StepSequencer, SwitchedOffGateKeepsPitchChange)
{
    ModuleHarness d = numberedSequencer();
    d.setParam("gate3", 0.0f);
    d.setParam("gatelen", 0.05f);
    d.setInputFunction("clock", lwtest::pulseTrain(1000));
    d.render(4000);
    // The tick at 2000 gives no gate, but the pitch still moves to step 3.
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, 1000, 3000 }));
    EXPECT_EQ(stepsAt(d.output("voct"), { 2000, 2500 }), (std::vector<int> { 3, 3 }));
    EXPECT_EQ(d.output("gate")[2000], 0.0f);
}

TEST(StepSequencer, PitchSnappingAndTranspose)
{
    struct Case
    {
        float step;
        float raster; // 0 "Halbtöne", 1 "Frei"
        float transpose;
        float volts;
    };
    // In "Halbtöne" mode, steps round to whole semitones, with halves going away from zero: 2.5
    // becomes 3 and -2.5 becomes -3. "Frei" passes the value through unchanged. The transpose
    // input adds whole volts: -12 semitones plus 1 V gives 0 V.
    const Case cases[] = {
        { 0.4f, 0, 0, 0.0f },           { 0.4f, 1, 0, 0.4f / 12.0f },           { 2.5f, 0, 0, 3.0f / 12.0f },
        { -2.5f, 0, 0, -3.0f / 12.0f }, { 7.0f, 0, 1.0f, 1.0f + 7.0f / 12.0f }, { -12.0f, 1, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.step << " raster " << c.raster << " transpose " << c.transpose);
        ModuleHarness d("seq");
        d.setParam("step1", c.step);
        d.setParam("quant", c.raster);
        // The input is only patched when the case transposes, so the other cases also check the
        // unpatched input.
        if (c.transpose != 0.0f)
            d.setInput("transpose", c.transpose);
        d.render(64);
        EXPECT_FLOAT_EQ(d.output("voct")[63], c.volts);
    }
}

TEST(StepSequencer, LampFollowsCurrentStep)
{
    ModuleHarness d = numberedSequencer();
    d.setInputFunction("clock", lwtest::pulseTrain(1000));
    d.render(10);
    EXPECT_EQ(litLamps(d.module()), std::vector<int> { 1 });
    d.render(2000);
    // After 2010 samples the ticks at 0, 1000 and 2000 have landed on the third step.
    EXPECT_EQ(litLamps(d.module()), std::vector<int> { 3 });
}
} // namespace
