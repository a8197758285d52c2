// Macro module: the host's eight macros as one-voice control voltages.

#include "engine/Engine.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using lwtest::ModuleHarness;

// Index k names both the output and the knob of macro k, and output k follows host macro k, so
// this one table serves the setMacro, setParam and output lookups below.
const std::string outputIds[8] = { "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8" };

TEST(Macros, OutputsAreTenTimesTheHostMacrosInOneVoice)
{
    // The harness has eight keyboard voices, yet every macro output must stay at one voice. Before
    // any setMacro call each output reads 5 V, ten times 0.5.
    ModuleHarness h("macro", 48000.0f, 8);
    h.render(40);
    for (const std::string& id : outputIds)
    {
        EXPECT_EQ(h.outputVoices(id), 1) << id;
        for (float v : h.output(id))
            ASSERT_EQ(v, 5.0f) << id;
    }

    // Both ends of the 0 to 1 range are included. For example, 0.25 must come out as 2.5 V on m4.
    const float values[8] = { 0.0f, 0.1f, 1.0f, 0.25f, 0.5f, 0.75f, 0.9f, 0.3f };
    for (int k = 0; k < 8; ++k)
        h.setMacro(k, values[k]);
    h.render(32);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(h.output(outputIds[k]).back(), values[k] * 10.0f) << k;
}

TEST(Macros, KnobValuesPlayNoPart)
{
    ModuleHarness h("macro");
    // Every knob is pushed to 1, which would give 10 V if knobs counted. m5 staying at 5 V shows
    // that the output follows only the host macro, still at 0.5.
    for (int k = 0; k < 8; ++k)
        h.setParam(outputIds[k], 1.0f);
    h.render(32);
    EXPECT_EQ(h.output("m5").back(), 5.0f);
}

TEST(Macros, ContextWithoutMacroValuesGivesZero)
{
    // The module is built straight from its spec, without the harness, so the default context
    // handed to process carries no macro values at all.
    const lw::ModuleSpec* spec = lw::findSpec("macro");
    auto m = spec->factory();
    m->init(*spec, 1);
    lw::ProcessContext context;
    context.numSamples = 32;
    // Sample 5 is seeded with 7 V so the check below proves that process writes zero rather than
    // leaving stale data.
    for (lw::Signal& out : m->outputs)
        out.data[0][5] = 7.0f;
    m->process(context);
    for (const lw::Signal& out : m->outputs)
    {
        EXPECT_EQ(out.voices, 1);
        EXPECT_EQ(out.data[0][5], 0.0f);
    }
}

// In a running engine: the third host macro at 1 reaches every macro module
// from the next block, and a many-voice reader gets the same value in each voice.
TEST(Macros, EngineMacrosReachEveryModuleAndEveryReadingVoice)
{
    lw::Engine engine;
    engine.prepare(48000.0);
    // With eight voices requested, the sample and hold below runs eight voices although m3 feeds
    // it only one.
    engine.requestedVoices.store(8);
    lw::Module* first = engine.addModule("macro", 0, 0);
    lw::Module* second = engine.addModule("macro", 300, 0);
    lw::Module* hold = engine.addModule("sh", 600, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(hold, nullptr);
    // m3 into the sample and hold's input; its trigger plays the keyboard.
    ASSERT_TRUE(engine.connect(second->id, 2, hold->id, 0, 0));

    lwtest::renderEngine(engine, 256);
    // Before the store, m3 reads 5 V, ten times 0.5.
    EXPECT_EQ(first->outputs[2].data[0][0], 5.0f);

    engine.macros[2].store(1.0f);
    // Three notes at the block start open three keyboard voices, and each voice samples m3 on its
    // own trigger.
    const std::vector<lw::MidiEvent> notes = { { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 }, { 0, 0x90, 67, 100 } };
    lwtest::renderEngine(engine, 256, notes);
    for (lw::Module* m : { first, second })
    {
        EXPECT_EQ(m->outputs[2].voices, 1);
        EXPECT_EQ(m->outputs[2].data[0][0], 10.0f);
        EXPECT_EQ(m->outputs[0].data[0][0], 5.0f);
    }
    ASSERT_EQ(hold->outputs[0].voices, 8);
    int playing = 0;
    for (int v = 0; v < 8; ++v)
    {
        const float held = hold->outputs[0].data[v][0];
        // Voices without a note were never triggered and hold 0. Every voice that was triggered
        // must hold the 10 V from m3.
        if (held != 0.0f)
        {
            EXPECT_EQ(held, 10.0f) << v;
            ++playing;
        }
    }
    EXPECT_EQ(playing, 3);
}
} // namespace
