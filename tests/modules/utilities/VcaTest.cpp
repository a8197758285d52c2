// The VCA as a patch hears it: control voltage and curve, keyboard opening per
// voice or by any key, and the level ramp.

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

struct CvCase
{
    float cv;
    bool expo;
    float gain;
};

TEST(Vca, ControlVoltageOpensByCurve)
{
    // 10 V opens fully; the exponential curve cubes the linear gain.
    const CvCase cases[] = {
        { 5.0f, false, 0.5f },  { 5.0f, true, 0.125f }, { 2.5f, true, 0.015625f }, { 10.0f, true, 1.0f },
        { -2.0f, false, 0.0f }, { 12.0f, false, 1.0f }, { 0.0f, true, 0.0f },      { 1.0f, false, 0.1f },
    };
    for (const CvCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.cv << " V " << (c.expo ? "Expo" : "Linear"));
        ModuleHarness h("vca", 48000.0f, 4);
        h.setKeyboard(0, 0.0f, true); // ignored once "cv" is patched
        h.setInput("in", 4.0f);
        h.setInput("cv", c.cv);
        h.setParam("curve", c.expo ? 1.0f : 0.0f);
        const Samples out = h.render(64);
        EXPECT_EQ(h.outputVoices("out"), 1);
        EXPECT_NEAR(lwtest::mean(out), 4.0 * c.gain, 1e-5);
        EXPECT_NEAR(lwtest::peak(out), 4.0 * c.gain, 1e-5);
        EXPECT_NEAR(h.module().meter(0), c.gain, 1e-6) << "lamp at the CV jack";
    }
}

TEST(Vca, PolyphonicControlVoltageSetsTheVoiceCount)
{
    ModuleHarness h("vca");
    h.setInput("in", 2.0f);
    h.setInputVoices("cv", { 10.0f, 5.0f, 0.0f });
    h.render(32);
    ASSERT_EQ(h.outputVoices("out"), 3);
    EXPECT_NEAR(lwtest::mean(h.output("out", 0)), 2.0, 1e-6);
    EXPECT_NEAR(lwtest::mean(h.output("out", 1)), 1.0, 1e-6);
    EXPECT_NEAR(lwtest::mean(h.output("out", 2)), 0.0, 1e-6);
    EXPECT_NEAR(h.module().meter(0), 1.0f, 1e-6);
}

// The lamp shows the widest opening of the sub-block, even a single sample's,
// wherever it falls, in whole sub-blocks and in short ones.
TEST(Vca, LampCatchesASingleSampleOpeningAnywhere)
{
    for (const long block : { 32L, 13L })
        for (long at = 0; at < block; ++at)
        {
            SCOPED_TRACE(::testing::Message() << "block " << block << " sample " << at);
            ModuleHarness h("vca");
            h.setInput("in", 1.0f);
            h.setInputFunction("cv", 1, [at](int, long t) { return t == at ? 10.0f : 2.0f; });
            h.render(block);
            EXPECT_NEAR(h.module().meter(0), 1.0f, 1e-6);
        }
}

TEST(Vca, WithoutCablesGivesOneVoiceOfSilenceAndItsLampShowsTheKeys)
{
    ModuleHarness h("vca", 48000.0f, 3);
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 1);
    EXPECT_EQ(h.module().meter(0), 0.0f);
    h.setKeyboard(2, 0.0f, true);
    const Samples out = h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 1);
    EXPECT_EQ(lwtest::peak(out), 0.0);
    EXPECT_EQ(h.module().meter(0), 1.0f);
}

TEST(Vca, OneVoiceInputOpensWhileAnyKeyIsHeld)
{
    ModuleHarness h("vca", 48000.0f, 4);
    h.setInput("in", 3.0f);
    EXPECT_EQ(lwtest::peak(h.render(32)), 0.0);
    for (int key : { 0, 3 })
    {
        for (int v = 0; v < 4; ++v)
            h.setKeyboard(v, 0.0f, v == key);
        const Samples out = h.render(32);
        EXPECT_EQ(h.outputVoices("out"), 1);
        EXPECT_NEAR(lwtest::mean(out), 3.0, 1e-6) << "key on voice " << key;
    }
}

TEST(Vca, PolyphonicInputOpensEachVoiceWithItsOwnKey)
{
    ModuleHarness h("vca", 48000.0f, 2);
    h.setInputVoices("in", { 1.0f, 2.0f, 3.0f, 4.0f });
    h.setKeyboard(0, 0.0f, true);
    h.setKeyboard(1, 0.0f, false);
    h.render(32);
    ASSERT_EQ(h.outputVoices("out"), 4);
    // Voices the keyboard does not carry stay closed.
    const float twoKeys[] = { 1.0f, 0.0f, 0.0f, 0.0f };
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(lwtest::mean(h.output("out", v)), twoKeys[v], 1e-6) << "voice " << v;

    h.setKeyboard(1, 0.0f, true);
    h.render(32);
    EXPECT_NEAR(lwtest::mean(h.output("out", 1)), 2.0, 1e-6);

    // A one-voice keyboard feeds all four voices.
    h.setKeyboardVoices(1);
    h.render(32);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(lwtest::mean(h.output("out", v)), v + 1.0, 1e-6) << "voice " << v;
    h.setKeyboard(0, 0.0f, false);
    h.render(32);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(lwtest::peak(h.output("out", v)), 0.0) << "voice " << v;
}

TEST(Vca, LevelMoveRampsLinearlyAcrossOneSubBlockAndANewVcaDoesNotRamp)
{
    ModuleHarness h("vca");
    h.setInput("in", 2.0f);
    h.setInput("cv", 10.0f);
    const Samples first = h.render(32);
    EXPECT_EQ(first.front(), 2.0f);
    EXPECT_EQ(first.back(), 2.0f);

    h.setParam("level", 0.0f);
    const Samples out = h.render(64);
    for (int s = 0; s < 32; ++s)
        EXPECT_NEAR(out[static_cast<size_t>(s)], 2.0f * (1.0f - static_cast<float>(s + 1) / 32.0f), 1e-5) << "sample " << s;
    EXPECT_EQ(lwtest::peak(out, 31, 64), 0.0);
}

// The VCA in an engine, fed 1 V from an attenuverter, without "cv": the
// keyboard's smoothed gate opens it in about 2 ms and lets it fall with 30 ms.
class VcaOnKeyboard : public ::testing::Test
{
protected:
    lw::ScopedFlushDenormals flush;
    lw::Engine engine;
    lw::Module* vca = nullptr;
    Samples trace;

    void build(int voices)
    {
        engine.prepare(48000.0);
        engine.requestedVoices.store(voices);
        lw::Module* source = engine.addModule("atten", 0, 0);
        source->setParam(source->paramIndex("offset1"), 1.0f);
        vca = engine.addModule("vca", 150, 0);
        ASSERT_TRUE(engine.connect(source->id, 0, vca->id, 0, 0));
        ASSERT_TRUE(engine.connect(vca->id, 0, 0, 0, 0));
    }

    // Renders sub-block by sub-block; the event (if any) at the first sample.
    void render(long numSamples, std::vector<lw::MidiEvent> events = {})
    {
        for (long done = 0; done < numSamples; done += lw::subBlockSize)
        {
            lwtest::renderEngine(engine, lw::subBlockSize, done == 0 ? events : std::vector<lw::MidiEvent> {}, lw::subBlockSize);
            const lw::Signal& out = vca->outputs[0];
            ASSERT_EQ(out.voices, 1);
            trace.insert(trace.end(), out.data[0], out.data[0] + lw::subBlockSize);
        }
    }
};

TEST_F(VcaOnKeyboard, OneVoiceSourceOpensWithAnyKeyAndClosesAlongTheGateFall)
{
    build(4);
    render(960);
    EXPECT_EQ(lwtest::peak(trace), 0.0);

    const size_t pressed = trace.size();
    render(4800, { { 0, 0x90, 60, 100 } });
    // 1 - 1/e of the way up after one 2 ms time constant (96 samples).
    EXPECT_NEAR(static_cast<double>(lwtest::firstCrossing(trace, 0.632f, true, pressed)) - pressed, 96.0, 2.0);
    EXPECT_NEAR(trace.back(), 1.0f, 1e-4);

    // A second key, then releasing the first: still open.
    render(960, { { 0, 0x90, 64, 100 } });
    const size_t firstReleased = trace.size();
    render(2400, { { 0, 0x80, 60, 0 } });
    EXPECT_GT(*std::min_element(trace.begin() + static_cast<long>(firstReleased), trace.end()), 0.9999f);
    EXPECT_NEAR(vca->meter(0), 1.0f, 1e-4);

    // After the last key the gain falls to 1/e in one 30 ms time constant (1440 samples).
    const size_t released = trace.size();
    render(9600, { { 0, 0x80, 64, 0 } });
    EXPECT_NEAR(static_cast<double>(lwtest::firstCrossing(trace, 0.3679f, false, released)) - released, 1440.0, 2.0);
    // The fall is smooth: no sample drops by more than one step of the follower.
    for (size_t i = released + 1; i < trace.size(); ++i)
        ASSERT_LE(trace[i - 1] - trace[i], 1.0f / 1440.0f + 1e-5f) << "sample " << i - released;
    EXPECT_LT(trace.back(), 0.01f);
    // The lamp shows the largest gain of the last call: its first sample while falling.
    EXPECT_FLOAT_EQ(vca->meter(0), trace[trace.size() - lw::subBlockSize]);
}
} // namespace
