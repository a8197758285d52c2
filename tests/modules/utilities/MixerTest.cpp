// The stereo mixer as a patch hears it: strips shown, pan law, ramps, meters
// and voice-to-voice routing.

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "engine/modules/utilities/Mixer.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float sqrt2 = 1.41421356f;

lw::Mixer& mixerOf(ModuleHarness& h)
{
    return static_cast<lw::Mixer&>(h.module());
}

std::string channel(const char* prefix, int k)
{
    return prefix + std::to_string(k);
}

struct StripCase
{
    std::vector<int> patched; // 1-based channels
    int strips;
};

TEST(Mixer, ShowsOneFreeStripAfterTheHighestPatchedChannel)
{
    const StripCase cases[] = {
        { {}, 2 }, { { 1 }, 2 }, { { 2 }, 3 }, { { 5 }, 6 }, { { 1, 3 }, 4 }, { { 11 }, 12 }, { { 12 }, 12 }, { { 4, 12, 1 }, 12 },
    };
    for (const StripCase& c : cases)
    {
        ModuleHarness h("mixer");
        for (int k : c.patched)
            h.setInput(channel("in", k), 1.0f);
        lw::Mixer& m = mixerOf(h);
        SCOPED_TRACE(::testing::Message() << "highest strip " << c.strips);
        EXPECT_EQ(m.visibleChannels(), c.strips);
        EXPECT_EQ(m.visibleInputs(), c.strips);
        // Three grid units per strip plus six for the master section: 12 with two strips, 42 with twelve.
        EXPECT_EQ(m.width(), 3 * c.strips + 6);
    }

    ModuleHarness h("mixer");
    h.setInput("in5", 1.0f);
    EXPECT_EQ(mixerOf(h).width(), 24);
    h.unpatch("in5");
    EXPECT_EQ(mixerOf(h).visibleChannels(), 2);
    EXPECT_EQ(mixerOf(h).width(), 12);
}

TEST(Mixer, NothingPatchedGivesOneVoiceOfSilence)
{
    ModuleHarness h("mixer", 48000.0f, 8);
    h.render(96);
    for (const char* port : { "l", "r" })
    {
        EXPECT_EQ(h.outputVoices(port), 1);
        EXPECT_EQ(lwtest::peak(h.output(port)), 0.0);
    }
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(h.module().meter(i), 0.0f);
}

// Leaves infinities in the stack the next call's locals will occupy.
__attribute__((noinline)) float dirtyStack()
{
    volatile float junk[8192];
    for (int i = 0; i < 8192; ++i)
        junk[i] = INFINITY;
    return junk[0];
}

// Nothing patched: silence, whatever the memory under the mixer's rows held.
TEST(Mixer, NothingPatchedIsSilentWhateverItsStackHeld)
{
    ModuleHarness h("mixer", 48000.0f, 8);
    for (int block = 0; block < 3; ++block)
    {
        EXPECT_TRUE(std::isinf(dirtyStack()));
        h.render(lw::subBlockSize);
        for (const char* port : { "l", "r" })
            for (float sample : h.output(port))
                ASSERT_EQ(sample, 0.0f) << port << " block " << block; // a peak would pass over NaN
    }
}

struct PanCase
{
    float pan;
    float level;
    float left;  // gain to the left output
    float right; // gain to the right output
};

TEST(Mixer, PansWithConstantPowerAndUnityAtTheCentre)
{
    // Quarter-circle law scaled so the centre passes the level unchanged.
    const PanCase cases[] = {
        { 0.0f, 1.0f, 1.0f, 1.0f },
        { -1.0f, 1.0f, sqrt2, 0.0f },
        { 1.0f, 1.0f, 0.0f, sqrt2 },
        { -0.5f, 1.0f, 1.30656296f, 0.54119610f },
        { 0.5f, 1.0f, 0.54119610f, 1.30656296f },
        { 0.0f, 0.5f, 0.5f, 0.5f },
        { -1.0f, 1.4f, 1.4f * sqrt2, 0.0f },
    };
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "pan " << c.pan << " level " << c.level);
        ModuleHarness h("mixer");
        h.setInput("in1", 2.0f);
        h.setParam("pan1", c.pan);
        h.setParam("level1", c.level);
        h.render(64); // past the first fade-in
        const Samples l = h.render(32, "l");
        const Samples r = h.render(32, "r");
        EXPECT_NEAR(lwtest::mean(l), 2.0 * c.left, 1e-5);
        EXPECT_NEAR(lwtest::mean(r), 2.0 * c.right, 1e-5);
        EXPECT_NEAR(c.left * c.left + c.right * c.right, 2.0 * c.level * c.level, 1e-4);
    }
}

TEST(Mixer, NewMixerFadesItsChannelsInDuringTheFirstSubBlock)
{
    ModuleHarness h("mixer");
    h.setInput("in1", 5.0f);
    h.setParam("level1", 1.0f);
    const Samples l = h.render(64, "l");
    for (int s = 0; s < 32; ++s)
        EXPECT_NEAR(l[static_cast<size_t>(s)], 5.0f * static_cast<float>(s + 1) / 32.0f, 1e-5) << "sample " << s;
    EXPECT_NEAR(lwtest::peak(l, 32, 64), 5.0, 1e-6);
    EXPECT_NEAR(lwtest::mean(l, 32, 64), 5.0, 1e-6);
}

struct RampCase
{
    const char* param;
    float value;
    float before; // output at 5 V in with level 1 before the move
    float after;
};

TEST(Mixer, LevelMuteAndMasterMovesRampLinearlyAcrossOneSubBlock)
{
    const RampCase cases[] = {
        { "mute1", 1.0f, 5.0f, 0.0f },
        { "level1", 0.4f, 5.0f, 2.0f },
        { "master", 0.0f, 5.0f, 0.0f },
        { "master", 1.4f, 5.0f, 7.0f },
    };
    for (const RampCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.param << " to " << c.value);
        ModuleHarness h("mixer");
        h.setInput("in1", 5.0f);
        h.setParam("level1", 1.0f);
        h.render(64);
        h.setParam(c.param, c.value);
        const Samples l = h.render(64, "l");
        const Samples r = h.output("r");
        for (int s = 0; s < 32; ++s)
        {
            const float expected = c.before + (c.after - c.before) * static_cast<float>(s + 1) / 32.0f;
            ASSERT_NEAR(l[static_cast<size_t>(s)], expected, 1e-4) << "sample " << s;
            ASSERT_NEAR(r[static_cast<size_t>(s)], expected, 1e-4) << "sample " << s;
        }
        // The target holds from the last sample of the moving sub-block on.
        EXPECT_NEAR(lwtest::mean(l, 31, 64), c.after, 1e-5);
        EXPECT_NEAR(lwtest::peak(l, 31, 64), c.after, 1e-5);
    }
}

TEST(Mixer, MutedChannelShowsMeterZeroWhileItsInputStillCarriesSignal)
{
    ModuleHarness h("mixer");
    // A sine of period 32 peaks at 4 V within every sub-block.
    h.setInputFunction("in1", 1, [](int, long t) { return 4.0f * std::sin(0.19634954f * static_cast<float>(t)); });
    h.setParam("level1", 1.0f);
    h.render(640);
    EXPECT_NEAR(h.module().meter(0), 0.8f, 1e-3);
    h.setParam("mute1", 1.0f);
    h.render(32);
    EXPECT_EQ(h.module().meter(0), 0.0f);
    const Samples l = h.render(320, "l");
    EXPECT_EQ(lwtest::peak(l), 0.0);
    EXPECT_EQ(h.module().meter(0), 0.0f);
    EXPECT_EQ(h.module().meter(lw::Mixer::leftMeter), 0.0f);
}

// Channel 1 hears the mixer's left side at +6 dB, so a sine on channel 2
// runs away to infinity; channel 3 hears it too, with its fader down.
TEST(Mixer, RunawaySelfFeedbackNeverLeavesAMeterNonFinite)
{
    lw::ScopedFlushDenormals flush;
    lw::Engine engine;
    engine.prepare(48000.0);
    lw::PatchData p;
    p.modules = { { 1, "vco", 0, 0, {} },
                  { 2, "mixer", 150, 0, { { "level1", 1.4f }, { "pan1", -1.0f }, { "level2", 1.0f }, { "level3", 0.0f } } } };
    p.cables = { { 1, "sin", 2, "in2", 0 }, { 2, "l", 2, "in1", 1 }, { 2, "l", 2, "in3", 2 }, { 2, "l", 0, "l", 3 } };
    engine.loadPatch(p);
    const lw::Module* mixer = engine.findModule(2);
    ASSERT_NE(mixer, nullptr);
    // One sub-block at a time, so every meter value published is seen.
    std::vector<float> left(lw::subBlockSize), right(lw::subBlockSize);
    bool ranAway = false;
    for (int block = 0; block < 500; ++block)
    {
        engine.process(left.data(), right.data(), lw::subBlockSize, nullptr, 0, lw::Transport {});
        ranAway = ranAway || ! std::isfinite(mixer->outputs[lw::Mixer::leftOutput].data[0][0]);
        for (int i = 0; i < mixer->meterCount; ++i)
            ASSERT_TRUE(std::isfinite(mixer->meter(i))) << "meter " << i << " in block " << block;
    }
    EXPECT_TRUE(ranAway);
}

struct MeterCase
{
    float input;
    float level;
    float pan;
    float channelMeter;
    float leftMeter;
    float rightMeter;
};

TEST(Mixer, MetersShowPeaksAfterFaderAtOneForFiveVolts)
{
    const MeterCase cases[] = {
        { 5.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f },
        { 5.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f },
        { 10.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f },
        { -2.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f },
        // Pan moves the output meters, not the channel's.
        { 5.0f, 0.5f, -1.0f, 0.5f, 0.5f * sqrt2, 0.0f },
        { 2.5f, 0.5f, 1.0f, 0.25f, 0.0f, 0.25f * sqrt2 },
    };
    for (const MeterCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.input << " V level " << c.level << " pan " << c.pan);
        ModuleHarness h("mixer");
        h.setInput("in3", c.input);
        h.setParam("level3", c.level);
        h.setParam("pan3", c.pan);
        h.render(96);
        EXPECT_NEAR(h.module().meter(2), c.channelMeter, 1e-5);
        EXPECT_EQ(h.module().meter(0), 0.0f) << "unpatched channel";
        EXPECT_NEAR(h.module().meter(lw::Mixer::leftMeter), c.leftMeter, 1e-5);
        EXPECT_NEAR(h.module().meter(lw::Mixer::rightMeter), c.rightMeter, 1e-5);
    }
}

// A single sample's peak counts wherever it falls in a sub-block, in whole ones and in short ones.
TEST(Mixer, MetersCatchASingleSamplePeakAnywhere)
{
    for (const long block : { 32L, 13L })
        for (long at = 0; at < block; ++at)
        {
            SCOPED_TRACE(::testing::Message() << "block " << block << " sample " << at);
            ModuleHarness h("mixer");
            h.setParam("level1", 1.0f);
            h.render(64); // past the fade-in
            h.setInputFunction("in1", 1, [at](int, long t) { return t == 64 + at ? -5.0f : 1.0f; });
            h.render(block);
            EXPECT_NEAR(h.module().meter(0), 1.0f, 1e-6);
            EXPECT_NEAR(h.module().meter(lw::Mixer::leftMeter), 1.0f, 1e-6);
        }
}

TEST(Mixer, RoutesEachInputVoiceToTheSameOutputVoice)
{
    ModuleHarness h("mixer", 48000.0f, 8);
    h.setInputVoices("in1", { 1.0f, 2.0f, 3.0f, 4.0f });
    h.setInput("in2", 10.0f);
    h.setParam("level1", 1.0f);
    h.setParam("level2", 1.0f);
    h.render(96);
    for (const char* port : { "l", "r" })
    {
        SCOPED_TRACE(port);
        EXPECT_EQ(h.outputVoices(port), 4);
        // The one-voice channel lands in voice 0 only.
        const float expected[] = { 11.0f, 2.0f, 3.0f, 4.0f };
        for (int v = 0; v < 4; ++v)
            EXPECT_NEAR(lwtest::mean(h.output(port, v), 64, 96), expected[v], 1e-5) << "voice " << v;
    }
}

// A one-voice source through the mixer is heard once, as if patched straight
// into the output, however many voices the engine runs.
TEST(Mixer, OneVoiceSourceIsHeardOnceAtAnyVoiceCount)
{
    lw::ScopedFlushDenormals flush;
    for (int voices : { 1, 4, 8 })
    {
        SCOPED_TRACE(::testing::Message() << voices << " voices");
        lw::Engine viaMixer;
        viaMixer.prepare(48000.0);
        viaMixer.requestedVoices.store(voices);
        lw::Module* source = viaMixer.addModule("atten", 0, 0);
        lw::Module* mixer = viaMixer.addModule("mixer", 150, 0);
        source->setParam(source->paramIndex("offset1"), 3.0f);
        mixer->setParam(mixer->paramIndex("level1"), 1.0f);
        ASSERT_TRUE(viaMixer.connect(source->id, 0, mixer->id, 0, 0));
        ASSERT_TRUE(viaMixer.connect(mixer->id, 0, 0, 0, 0));
        ASSERT_TRUE(viaMixer.connect(mixer->id, 1, 0, 1, 0));

        lw::Engine direct;
        direct.prepare(48000.0);
        direct.requestedVoices.store(voices);
        lw::Module* directSource = direct.addModule("atten", 0, 0);
        directSource->setParam(directSource->paramIndex("offset1"), 3.0f);
        ASSERT_TRUE(direct.connect(directSource->id, 0, 0, 0, 0));

        const lwtest::EngineRender mixed = lwtest::renderEngine(viaMixer, 512);
        const lwtest::EngineRender straight = lwtest::renderEngine(direct, 512);
        EXPECT_GT(lwtest::mean(straight.left, 256), 0.1);
        EXPECT_NEAR(lwtest::mean(mixed.left, 256), lwtest::mean(straight.left, 256), 1e-6);
        EXPECT_NEAR(lwtest::mean(mixed.right, 256), lwtest::mean(straight.left, 256), 1e-6);
    }
}
// The side meters show the loudest output sample of the sub-block, to the
// last bit, with the fader, pan and master moving, one channel or several,
// across voices and at short sub-blocks.
TEST(Mixer, SideMetersShowTheLoudestOutputSampleExactly)
{
    struct SideMeterCase
    {
        std::vector<int> channels; // 1-based
        long block;
    };
    const SideMeterCase cases[] = { { { 2 }, 32 }, { { 2 }, 13 }, { { 1, 3 }, 32 }, { { 4, 1, 2 }, 5 } };
    for (const SideMeterCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.channels.size() << " channels, blocks of " << c.block);
        ModuleHarness h("mixer", 48000.0f, 8);
        for (int k : c.channels)
            h.setInputFunction(channel("in", k), 8,
                               [k](int v, long t) { return 4.0f * std::sin(0.01f * static_cast<float>(t * (v + 1) + 37 * k)) - 0.5f; });
        for (int step = 0; step < 12; ++step)
        {
            for (int k : c.channels)
            {
                h.setParam(channel("level", k), 0.2f + 0.1f * static_cast<float>((step + k) % 9));
                h.setParam(channel("pan", k), -1.0f + 0.37f * static_cast<float>((step * k) % 6));
            }
            h.setParam("master", 0.3f + 0.09f * static_cast<float>(step % 11));
            h.render(c.block);
            for (const auto& [port, meter] : { std::pair { "l", lw::Mixer::leftMeter }, std::pair { "r", lw::Mixer::rightMeter } })
            {
                float loudest = 0.0f;
                for (int v = 0; v < h.outputVoices(port); ++v)
                    for (float x : h.output(port, v))
                        loudest = std::max(loudest, std::abs(x));
                EXPECT_EQ(h.module().meter(meter), std::min(loudest / 5.0f, 1.0f)) << port << " at step " << step;
            }
        }
    }
}
} // namespace
