/*
 * These tests check the "midi" module in two ways. MidiRig places it in a full lw::Engine, feeds
 * it timed raw MIDI events and probes its outputs per voice. ModuleHarness drives it alone through
 * keyboard voltages. Pitch, gate, velocity and retrigger are per-voice outputs sized to the
 * engine's voice count, while bend and mod wheel have a single voice. The tests check the bend and
 * wheel scaling, the retrigger pulse length at several sample rates, which note events start a new
 * pulse, the gate thresholds and the removal of subnormal inputs.
 */
#include "tests/kit/SequencingKit.h"

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "engine/modules/sequencing/MidiToCv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using lwtest::Samples;

// Builds a note-on with status 0x90, which is MIDI channel 1. The fields are given in the order
// the event aggregate takes them: sample offset, status, key, velocity.
lw::MidiEvent noteOn(long at, int note, int velocity = 100)
{
    return { static_cast<int32_t>(at), 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity) };
}

// Note-off uses status 0x80 with velocity 0.
lw::MidiEvent noteOff(long at, int note)
{
    return { static_cast<int32_t>(at), 0x80, static_cast<uint8_t>(note), 0 };
}

using Port = lw::MidiToCv::OutputId;
// These enum values index both rig.midi->outputs and the outer level of the probed output, which
// is [port][voice].
constexpr Port voct = Port::voctOutput, gate = Port::gateOutput, vel = Port::velOutput, retrig = Port::retrigOutput,
               bend = Port::bendOutput, mod = Port::modOutput;

// Owns an engine prepared at the given rate, asks it for the given number of voices, and adds one
// "midi" module whose outputs every run probes.
struct MidiRig
{
    lw::Engine engine;
    lw::Module* midi = nullptr;

    MidiRig(float rate, int voices)
    {
        engine.prepare(rate);
        engine.requestedVoices.store(voices);
        midi = engine.addModule("midi", 0, 0);
    }

    // Renders n samples in blocks of lw::subBlockSize, delivering the events at their sample
    // offsets, and returns the probed module's outputs.
    std::vector<std::vector<Samples>> run(long n, const std::vector<lw::MidiEvent>& events)
    {
        return lwtest::renderEngine(engine, n, events, lw::subBlockSize, {}, midi).probe;
    }
};

// The loop relies on voct, gate, vel and retrig being consecutive in OutputId. Pitch bend 0x7F
// 0x7F is the 14-bit maximum, which gives +5 V and, as the voct check shows, +2 semitones.
// Velocity 127 and controller 1 at 127 each give 10 V. Key 72 gives 1 V before the bend.
TEST(MidiToCv, CarriesEngineVoicesAndOneVoiceControllers)
{
    lw::ScopedFlushDenormals flush;
    MidiRig rig(48000.0f, 3);
    const std::vector<lw::MidiEvent> events = {
        noteOn(0, 72, 127),
        { 0, 0xE0, 0x7F, 0x7F }, // bend fully up
        { 0, 0xB0, 1, 127 },     // mod wheel at its top
    };
    auto out = rig.run(256, events);

    for (int port = voct; port <= retrig; ++port)
        EXPECT_EQ(rig.midi->outputs[static_cast<size_t>(port)].voices, 3) << "port " << port;
    EXPECT_EQ(rig.midi->outputs[bend].voices, 1);
    EXPECT_EQ(rig.midi->outputs[mod].voices, 1);

    EXPECT_NEAR(out[bend][0].back(), 5.0f, 0.001f);
    EXPECT_FLOAT_EQ(out[mod][0].back(), 10.0f);

    // The struck voice carries the key's pitch (plus the bend), gate and velocity.
    const int v = 0;
    // The first struck key is expected on voice 0, and this is asserted before that voice's
    // outputs are read.
    ASSERT_EQ(rig.engine.voice(v).note, 72);
    EXPECT_NEAR(out[voct][v].back(), 1.0f + 2.0f / 12.0f, 0.001f);
    EXPECT_FLOAT_EQ(out[gate][v].back(), 10.0f);
    EXPECT_FLOAT_EQ(out[vel][v].back(), 10.0f);
}

// Bend data 0, 0 is the 14-bit minimum, which gives -5 V. With no mod-wheel message the wheel
// output stays at 0.
TEST(MidiToCv, FullDownwardBendAndWheelAtRest)
{
    MidiRig rig(48000.0f, 1);
    auto out = rig.run(64, { { 0, 0xE0, 0x00, 0x00 } });
    EXPECT_FLOAT_EQ(out[bend][0].back(), -5.0f);
    EXPECT_FLOAT_EQ(out[mod][0].back(), 0.0f);
}

// 1 + floor(1 ms × rate) samples at 10 V.
TEST(MidiToCv, TriggerPulseLengthFollowsSampleRate)
{
    // Worked values for the formula above: 48000 gives 1 + 48 = 49, 44100 gives 1 + floor(44.1) =
    // 45, and 96000 gives 1 + 96 = 97.
    struct Case
    {
        float rate;
        long samples;
    };
    for (const Case c : { Case { 48000.0f, 49 }, Case { 44100.0f, 45 }, Case { 96000.0f, 97 } })
    {
        SCOPED_TRACE(c.rate);
        MidiRig rig(c.rate, 4);
        auto out = rig.run(1024, { noteOn(200, 60) });
        const Samples& trig = out[retrig][0];
        const auto edges = lwtest::risingEdges(trig);
        ASSERT_EQ(edges.size(), 1u);
        // The pulse starts with the gate.
        EXPECT_EQ(edges[0], lwtest::risingEdges(out[gate][0]).at(0));
        EXPECT_EQ(lwtest::highRuns(trig), std::vector<long> { c.samples });
        EXPECT_FLOAT_EQ(lwtest::peak(trig), 10.0f);
    }
}

// Each key's pulse must land on its own voice's retrig output. The note at 64 rises at 64, but the
// note at 1000 rises at 992.
TEST(MidiToCv, EachVoiceGetsItsOwnTrigger)
{
    MidiRig rig(48000.0f, 4);
    auto out = rig.run(2048, { noteOn(64, 60), noteOn(1000, 64) });
    int first = -1, second = -1;
    for (int v = 0; v < 4; ++v)
    {
        if (rig.engine.voice(v).note == 60)
            first = v;
        if (rig.engine.voice(v).note == 64)
            second = v;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_NE(first, second);
    EXPECT_EQ(lwtest::risingEdges(out[retrig][static_cast<size_t>(first)]), std::vector<long> { 64 });
    EXPECT_EQ(lwtest::risingEdges(out[retrig][static_cast<size_t>(second)]), std::vector<long> { 992 });
    EXPECT_EQ(lwtest::highRuns(out[retrig][static_cast<size_t>(second)]), std::vector<long> { 49 });
}

// Striking a held key again gives a second pulse on the same voice. A new key on a single voice
// while the old one is still down gives no pulse and just moves the pitch, to 4/12 V for 64. After
// a release, the next key pulses again.
TEST(MidiToCv, RestrikeGivesNewTriggerLegatoGivesNone)
{
    {
        SCOPED_TRACE("same key struck again while held, 8 voices");
        MidiRig rig(48000.0f, 8);
        auto out = rig.run(2048, { noteOn(0, 60), noteOn(1024, 60) });
        EXPECT_EQ(lwtest::risingEdges(out[retrig][0]).size(), 2u);
    }
    {
        SCOPED_TRACE("legato change, 1 voice");
        MidiRig rig(48000.0f, 1);
        auto out = rig.run(2048, { noteOn(0, 60), noteOn(1024, 64) });
        EXPECT_EQ(lwtest::risingEdges(out[retrig][0]).size(), 1u);
        EXPECT_NEAR(out[voct][0].back(), 4.0f / 12.0f, 1e-6f);
    }
    {
        SCOPED_TRACE("release and strike again");
        MidiRig rig(48000.0f, 1);
        auto out = rig.run(2048, { noteOn(0, 60), noteOff(500, 60), noteOn(1024, 62) });
        EXPECT_EQ(lwtest::risingEdges(out[retrig][0]), (std::vector<long> { 0, 1024 }));
    }
}

// The gate detector turns on at 1 V, holds between, turns off at 0.5 V.
TEST(MidiToCv, TriggerFollowsGateThresholds)
{
    // Each 64-sample render counts only its own rising edges. Tracing the gate values: 0.9 is
    // below 1 so nothing happens, 1.0 turns the gate on and pulses, 0.7 and 1.0 stay on with no
    // pulse, 0.5 turns it off, and 1.0 pulses again.
    lwtest::ModuleHarness d("midi");
    const std::vector<float> gates = { 0.9f, 1.0f, 0.7f, 1.0f, 0.5f, 1.0f };
    std::vector<long> pulses;
    for (size_t i = 0; i < gates.size(); ++i)
    {
        d.setKeyboardVolts(0, 0.0f, gates[i]);
        d.render(64);
        pulses.push_back(static_cast<long>(lwtest::risingEdges(d.output("retrig")).size()));
    }
    EXPECT_EQ(pulses, (std::vector<long> { 0, 1, 0, 0, 0, 1 }));
}

TEST(MidiToCv, SubnormalKeyboardValuesLeaveAsZero)
{
    lwtest::ModuleHarness d("midi");
    // 1e-40 is below the smallest normal float, about 1.18e-38, so it is a subnormal value. It is
    // passed positive and negative through the keyboard inputs.
    const float tiny = 1e-40f;
    d.setKeyboardVolts(0, tiny, 0.0f, tiny, -tiny);
    d.render(32);
    for (const char* port : { "voct", "vel", "at" })
        EXPECT_FALSE(lwtest::anySubnormal(d.output(port))) << port;
}
} // namespace
