/*
 * These tests drive the "arp" module through ModuleHarness. They set parameters, held keys, pitch
 * bend, transport and input signals, render a number of samples, then read the "gate" and "voct"
 * outputs back. fastArp sets up a fast internal clock, so one step is stepSamples long. play
 * renders whole steps, and playedNotes turns the pitch present at each rising gate edge back into
 * a MIDI note. Harness state carries over between renders, so a test can change keys part-way and
 * check only what the next render plays.
 */
#include "tests/kit/SequencingKit.h"

#include "engine/ModuleRules.h"
#include "engine/modules/sequencing/Arpeggiator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::risingEdges;

// At 240 BPM a quarter note is 60 / 240 s = 0.25 s, which is 12000 samples at 48 kHz. A 1/32 note
// is an eighth of that: 12000 / 8 = 1500.
constexpr long stepSamples = 1500; // "1/32" at 240 BPM, 48 kHz

// Internal clock, host stopped; short gates so every note shows its own edge.
ModuleHarness fastArp()
{
    ModuleHarness d("arp");
    d.setTransport(240.0, false, 0.0, false);
    d.setParam("div", 5.0f);
    d.setParam("gatelen", 0.05f);
    return d;
}

// MIDI note numbers at each gate edge of the last render.
std::vector<int> playedNotes(const ModuleHarness& d)
{
    std::vector<int> notes;
    // Reads voct at each rising gate edge and maps 1/12 V per semitone onto note 60 at 0 V. For
    // example, 4/12 V gives 4 × 12 = 4, rounded to 4, and 4 + 60 = 64. lround absorbs float error,
    // such as 3.9999.
    for (float v : lwtest::valuesAt(d.output("voct"), risingEdges(d.output("gate"))))
        notes.push_back(static_cast<int>(std::lround(v * 12.0f)) + 60);
    return notes;
}

// Renders a whole number of steps. playedNotes reads only this render, so notes from earlier calls
// are not counted again.
std::vector<int> play(ModuleHarness& d, int steps)
{
    d.render(stepSamples * steps);
    return playedNotes(d);
}

// Each case uses a fresh harness and renders exactly as many steps as it expects notes, so every
// step must give one gate edge. Modes 0 to 2 order keys by pitch, while mode 4 keeps the order
// given. In "Auf & Ab" over two octaves the turn does not repeat the end notes: 60 64 67 72 76 79
// 76 72 67 64 is ten steps, then 60 starts the next round.
TEST(Arpeggiator, OrdersOfEveryMode)
{
    struct Case
    {
        float mode;
        float octaves;
        std::vector<int> keys;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { 0, 1, { 64, 60, 67 }, { 60, 64, 67, 60, 64, 67, 60 } },                     // "Auf"
        { 1, 1, { 64, 60, 67 }, { 67, 64, 60, 67, 64, 60, 67 } },                     // "Ab"
        { 2, 1, { 64, 60, 67 }, { 60, 64, 67, 64, 60, 64, 67 } },                     // "Auf & Ab"
        { 4, 1, { 64, 60, 67 }, { 64, 60, 67, 64, 60, 67, 64 } },                     // "Gespielt"
        { 0, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },                     // two octaves up
        { 2, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64 } }, // ten-step pattern
        { 1, 2, { 64, 60, 67 }, { 79, 76, 72, 67, 64, 60, 79 } },                     // two octaves down
        { 4, 3, { 64, 60 }, { 64, 60, 76, 72, 88, 84, 64 } },                         // as played, three octaves
        { 2, 1, { 62 }, { 62, 62, 62, 62 } },                                         // one step
        { 2, 2, { 62 }, { 62, 74, 62, 74, 62 } },                                     // key and its octave
        { 1, 4, { 50 }, { 86, 74, 62, 50, 86 } },                                     // four octaves down
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " octaves " << c.octaves);
        ModuleHarness d = fastArp();
        d.setParam("mode", c.mode);
        d.setParam("octaves", c.octaves);
        d.setHeldNotes(c.keys);
        EXPECT_EQ(play(d, static_cast<int>(c.notes.size())), c.notes);
    }
}

// Random mode is expected to draw from a Xorshift with this fixed seed, one draw per step. The
// draw picks an index into the keys sorted ascending, not the order they were pressed. If the
// module's seed or the number of draws per step changed, the two sequences would no longer match.
TEST(Arpeggiator, RandomOrderDrawsFromItsOwnSeed)
{
    ModuleHarness d = fastArp();
    d.setParam("mode", 3.0f);
    d.setHeldNotes({ 64, 60, 67 });
    const std::vector<int> played = play(d, 40);

    lw::Xorshift generator { 0x2545F491u };
    const int sorted[3] = { 60, 64, 67 };
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(sorted[generator.next() % 3u]);
    EXPECT_EQ(played, expected);
    // Every key turns up.
    for (int key : sorted)
        EXPECT_NE(std::find(played.begin(), played.end(), key), played.end()) << key;
}

// Default settings give 120 BPM with sixteenths. A quarter is 24000 samples, so a sixteenth is
// 6000, and the pitch changes every 6000 samples. No rising edge appears at 6000 because the first
// gate is still high when the second step begins. The last gate's high run is 6000 / 2 = 3000.
TEST(Arpeggiator, DefaultsPlayASixteenthEvery6000SamplesAt120)
{
    ModuleHarness d("arp");
    d.setHeldNotes({ 60, 64, 67 });
    d.render(36000);
    const auto& voct = d.output("voct");
    std::vector<long> changes;
    for (size_t i = 1; i < voct.size(); ++i)
        if (voct[i] != voct[i - 1])
            changes.push_back(static_cast<long>(i));
    EXPECT_EQ(changes, (std::vector<long> { 6000, 12000, 18000, 24000, 30000 }));
    EXPECT_EQ(lwtest::valuesAt(voct, { 0, 6000, 12000, 18000 }), (std::vector<float> { 0.0f, 4.0f / 12.0f, 7.0f / 12.0f, 0.0f }));
    // From the second note on the gate is half the measured step.
    const auto edges = risingEdges(d.output("gate"));
    EXPECT_EQ(edges, (std::vector<long> { 0, 12000, 18000, 24000, 30000 }));
    const auto runs = lwtest::highRuns(d.output("gate"));
    EXPECT_EQ(runs.back(), 3000);
}

// With gatelen 1 the gate is still open 100 samples into the second note. After the keys are
// released, every sample of the next render has the gate at 0, including the first one. The pitch
// keeps the last note, 64, at 4/12 V, and the lamp turns off.
TEST(Arpeggiator, ReleasingKeysWithoutLatchStopsGateAndHoldsPitch)
{
    ModuleHarness d("arp");
    d.setParam("gatelen", 1.0f);
    d.setHeldNotes({ 60, 64 });
    d.render(6000 + 100); // second note, 64, is playing
    EXPECT_EQ(d.output("gate").back(), 10.0f);
    d.setHeldNotes({});
    d.render(32 * 3);
    for (float g : d.output("gate"))
        EXPECT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(d.output("voct").back(), 4.0f / 12.0f);
    EXPECT_EQ(d.module().meter(0), 0.0f);
}

TEST(Arpeggiator, LatchKeepsReleasedChordUntilNewKeyReplacesIt)
{
    ModuleHarness d = fastArp();
    d.setParam("latch", 1.0f);
    d.setHeldNotes({ 60, 64 });
    EXPECT_EQ(play(d, 2), (std::vector<int> { 60, 64 }));
    d.setHeldNotes({});
    EXPECT_EQ(play(d, 4), (std::vector<int> { 60, 64, 60, 64 })) << "continues over the released chord";
    d.setHeldNotes({ 67 });
    EXPECT_EQ(play(d, 3), (std::vector<int> { 67, 67, 67 })) << "a new key after all were up replaces the set";
}

// While any key stays down, newly pressed keys are appended in the order pressed, and released
// keys stay in the set. That is why 60 survives and 55 comes after 62. The set holds at most 32
// notes: 3 plus 70 to 98 (29 notes) fills it, and keys from 99 upward are ignored.
TEST(Arpeggiator, LatchedSetGrowsWhileAKeyStaysDownUpTo32Notes)
{
    ModuleHarness d = fastArp();
    d.setParam("latch", 1.0f);
    d.setHeldNotes({ 60 });
    d.render(64);
    d.setHeldNotes({ 60, 62 });
    d.render(64);
    d.setHeldNotes({ 62 }); // 60 released, 62 still down
    d.render(64);
    d.setHeldNotes({ 62, 55 });
    d.render(64);
    // Reads the module's note array and count directly rather than through its outputs.
    auto& arp = d.as<lw::Arpeggiator>();
    EXPECT_EQ(std::vector<int>(arp.notes, arp.notes + arp.noteCount), (std::vector<int> { 60, 62, 55 }));

    // Keep 62 down and press forty other keys, a few at a time.
    for (int k = 0; k < 40; k += 2)
    {
        d.setHeldNotes({ 62, 70 + k, 71 + k });
        d.render(32);
    }
    EXPECT_EQ(arp.noteCount, 32);
    std::vector<int> expected = { 60, 62, 55 };
    for (int note = 70; expected.size() < 32; ++note)
        expected.push_back(note);
    EXPECT_EQ(std::vector<int>(arp.notes, arp.notes + 32), expected);
}

// The bend value is added to the output in volts. Key 72 sits at 1 V, so +2/12 gives 1 + 2/12 V.
TEST(Arpeggiator, PitchBendShiftsOutput)
{
    ModuleHarness d = fastArp();
    d.setHeldNotes({ 72 });
    d.setPitchBend(2.0f / 12.0f);
    d.render(64);
    EXPECT_FLOAT_EQ(d.output("voct").back(), 1.0f + 2.0f / 12.0f);
    d.setPitchBend(-1.0f / 12.0f);
    d.render(64);
    EXPECT_FLOAT_EQ(d.output("voct").back(), 1.0f - 1.0f / 12.0f);
}

// The reset pulse arrives at 2 × 1500 + 700 = 3700, between the ticks at 3000 and 4500. The gate
// edges must stay on the 1500-sample grid.
TEST(Arpeggiator, ResetMakesNextTickPlayFirstStepWithoutMovingTheClock)
{
    ModuleHarness d = fastArp();
    d.setHeldNotes({ 60, 64, 67 });
    d.setInputFunction("reset", lwtest::pulseTrain(1000000, 10, stepSamples * 2 + 700));
    d.render(stepSamples * 5);
    // Ticks stay on the internal clock's grid; the third note is replaced by the first.
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 0, stepSamples, 2 * stepSamples, 3 * stepSamples, 4 * stepSamples }));
    EXPECT_EQ(playedNotes(d), (std::vector<int> { 60, 64, 67, 60, 64 }));
}

// External clock ticks come every 800 samples starting at 100, and each gate lasts a quarter of
// the measured tick spacing. For example, the first gate is 0.25 × 101 ≈ 25 samples, and later
// ones are 0.25 × 800 = 200.
TEST(Arpeggiator, ExternalClockDrivesSteps)
{
    ModuleHarness d("arp");
    d.setParam("gatelen", 0.25f);
    d.setHeldNotes({ 60, 67 });
    d.setInputFunction("clock", lwtest::pulseTrain(800, 10, 100));
    d.render(4000);
    EXPECT_EQ(risingEdges(d.output("gate")), (std::vector<long> { 100, 900, 1700, 2500, 3300 }));
    // The first tick measures the 101 samples since the module was made.
    EXPECT_EQ(lwtest::highRuns(d.output("gate")), (std::vector<long> { 25, 200, 200, 200, 200 }));
    EXPECT_EQ(playedNotes(d), (std::vector<int> { 60, 67, 60, 67, 60 }));
}

// The lamp is on 32 samples into the first step. It is off again 100 samples before the next tick,
// once the short gate has closed.
TEST(Arpeggiator, LampShowsOpenGate)
{
    ModuleHarness d = fastArp();
    d.setHeldNotes({ 60 });
    d.render(32);
    EXPECT_EQ(d.module().meter(0), 1.0f);
    d.render(stepSamples - 32 - 100);
    EXPECT_EQ(d.module().meter(0), 0.0f);
}
} // namespace
