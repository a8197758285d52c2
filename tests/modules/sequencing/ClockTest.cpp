#include "tests/kit/SequencingKit.h"

#include "engine/modules/sequencing/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::highRuns;
using lwtest::risingEdges;
using lwtest::spacings;

void expectAll(const std::vector<long>& values, long expected, const std::string& what)
{
    ASSERT_FALSE(values.empty()) << what;
    for (long v : values)
        EXPECT_EQ(v, expected) << what;
}

ModuleHarness internalClock(float rate = 48000.0f)
{
    ModuleHarness d("clock", rate);
    d.setParam("source", 0.0f);
    return d;
}

TEST(Clock, InternalPulseWidthsOfAllOutputs)
{
    struct Case
    {
        const char* port;
        long high;
        long period;
    };
    // 120 BPM at 48 kHz: a quarter note is 24000 samples.
    const Case cases[] = {
        { "x1", 12000, 24000 }, { "x2", 6000, 12000 }, { "x4", 3000, 6000 }, { "d2", 24000, 48000 }, { "d4", 48000, 96000 },
    };
    ModuleHarness d = internalClock();
    d.render(96000 * 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        const auto& out = d.output(c.port);
        EXPECT_FLOAT_EQ(lwtest::peak(out), 10.0f);
        const auto edges = risingEdges(out);
        EXPECT_EQ(edges.front(), 0);
        expectAll(spacings(edges), c.period, "period");
        expectAll(highRuns(out), c.high, "high run");
    }
}

TEST(Clock, PulseWidthParameterAndTempo)
{
    ModuleHarness d = internalClock();
    d.setParam("bpm", 150.0f); // a quarter note is 19200 samples
    d.setParam("pw", 0.25f);
    d.render(19200 * 4);
    expectAll(spacings(risingEdges(d.output("x1"))), 19200, "period");
    expectAll(highRuns(d.output("x1")), 4800, "high run");
}

TEST(Clock, ResetPulseAtStartLasts97SamplesAt48k)
{
    struct Case
    {
        float rate;
        long samples;
    };
    for (const Case c : { Case { 48000.0f, 97 }, Case { 44100.0f, 89 }, Case { 96000.0f, 193 } })
    {
        SCOPED_TRACE(c.rate);
        ModuleHarness d = internalClock(c.rate);
        d.render(4096);
        EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 });
        EXPECT_EQ(highRuns(d.output("reset")), std::vector<long> { c.samples });
    }
}

TEST(Clock, StoppedClockIsSilentButResetStillPulsesAndStartContinuesPhase)
{
    ModuleHarness d = internalClock();
    d.render(6000); // a quarter of a quarter note
    d.setParam("run", 0.0f);
    d.setInputFunction("reset", lwtest::pulseTrain(1000000, 10, 7000));
    d.render(10000);
    for (const char* port : { "x1", "x2", "x4", "d2", "d4" })
        EXPECT_EQ(lwtest::peak(d.output(port)), 0.0) << port;
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 1000 });
    EXPECT_EQ(highRuns(d.output("reset")), std::vector<long> { 97 });

    // Starting again pulses and carries on from the stored phase: the
    // rising edge at reset did not clear it while stopped.
    d.setParam("run", 1.0f);
    d.render(24000);
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 });
    // "x1" was 6000 samples into its 12000-sample high half when stopped.
    EXPECT_EQ(lwtest::firstCrossing(d.output("x1"), 0.0f, false), 6000);
}

TEST(Clock, ResetEdgeWhileRunningRestartsPhase)
{
    ModuleHarness d = internalClock();
    // The edge comes in the low half of the second quarter note.
    d.setInputFunction("reset", lwtest::pulseTrain(1000000, 5, 42000));
    d.render(72000);
    const auto edges = risingEdges(d.output("x1"));
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 24000);
    EXPECT_EQ(edges[2], 42000) << "restarts at once";
    // A quarter note later, to within the rounding of the per-sample step.
    EXPECT_NEAR(static_cast<double>(edges[3]), 66000.0, 1.0);
    EXPECT_EQ(risingEdges(d.output("reset")), (std::vector<long> { 0, 42000 }));
}

TEST(Clock, HostModeFollowsPositionAndRestarts)
{
    ModuleHarness d("clock");
    // Host playing from a whole-note boundary, 120 BPM.
    d.setTransport(120.0, true, 16.0);
    d.render(48000);
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 }) << "starting the host";
    EXPECT_EQ(risingEdges(d.output("d4")), std::vector<long> { 0 });
    EXPECT_EQ(risingEdges(d.output("d2")), std::vector<long> { 0 });
    EXPECT_EQ(risingEdges(d.output("x1")), (std::vector<long> { 0, 24000 }));

    // A forward jump gives no reset pulse, a jump back does.
    d.setTransport(120.0, true, 40.0);
    d.render(4800);
    EXPECT_TRUE(risingEdges(d.output("reset")).empty()) << "forward jump";
    d.setTransport(120.0, true, 0.0);
    d.render(4800);
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 }) << "jump back";
    EXPECT_EQ(highRuns(d.output("reset")), std::vector<long> { 97 });

    // Off the grid: "1/1" rises on the next whole-note boundary of the host.
    d.setTransport(120.0, true, 1.5);
    d.render(96000);
    EXPECT_EQ(risingEdges(d.output("d4")), (std::vector<long> { 0, 60000 })) << "high from the start";
    EXPECT_EQ(risingEdges(d.output("d2")), (std::vector<long> { 12000, 60000 }));
}

TEST(Clock, StoppedHostSilencesPulsesButJumpBackStillResets)
{
    ModuleHarness d("clock");
    d.setTransport(120.0, false, 8.25);
    d.render(2000);
    for (const char* port : { "x1", "x2", "x4", "d2", "d4", "reset" })
        EXPECT_EQ(lwtest::peak(d.output(port)), 0.0) << port;
    // Moving the stopped host backwards.
    d.setTransport(120.0, false, 4.0);
    d.render(2000);
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 });
    EXPECT_NEAR(d.as<lw::Clock>().phase, 4.0, 0.01);
    // Starting the host pulses once more.
    d.setTransport(120.0, true, 4.0);
    d.render(2000);
    EXPECT_EQ(risingEdges(d.output("reset")), std::vector<long> { 0 });
    EXPECT_EQ(risingEdges(d.output("x1")), std::vector<long> { 0 });
}

TEST(Clock, DawSourceWithoutValidPositionRunsFromKnobAndSwitch)
{
    ModuleHarness d("clock"); // source "DAW"
    d.setTransport(60.0, true, 0.0, false);
    d.setParam("bpm", 240.0f); // a quarter note is 12000 samples
    d.render(48000);
    expectAll(spacings(risingEdges(d.output("x1"))), 12000, "period");
    d.setParam("run", 0.0f);
    d.render(1000);
    EXPECT_EQ(lwtest::peak(d.output("x1")), 0.0);
}

TEST(Clock, LampShowsQuarterOutputAtEndOfSubBlock)
{
    ModuleHarness d = internalClock();
    d.render(11999); // the last sample, 11998, is still high
    EXPECT_EQ(d.module().meter(0), 1.0f);
    d.render(2); // 11999 onward is low
    EXPECT_EQ(d.module().meter(0), 0.0f);
}
} // namespace
