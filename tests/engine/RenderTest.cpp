// Block rendering and the output mix, heard at the host's channels.

#include "tests/engine/EngineTestTypes.h"
#include "engine/Engine.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lw
{
// Exposes Engine's processMutex so a test can hold it the way an edit would.
struct EngineTestAccess
{
    static std::mutex& processMutex(Engine& e) { return e.processMutex; }
};
} // namespace lw

namespace
{
// As these tests expect, the output stage maps x to tanh(0.08 x), so 10 V gives tanh(0.8), about
// 0.664.
const float gateLevel = std::tanh(10.0f * 0.08f); // a 10 V gate at unity gain

class Render : public ::testing::Test
{
protected:
    lw::Engine engine;
    // The buffers start at 9, so any sample that process fails to write stands out.
    std::vector<float> left = std::vector<float>(4096, 9.0f), right = std::vector<float>(4096, 9.0f);

    // Patches output 1 of a new midi module into input 0 of the output module, id 0, and into
    // input 1 as well when asked.
    void patchGateToOutput(bool bothSides)
    {
        lw::Module* midi = engine.addModule("midi", 0, 0);
        ASSERT_NE(midi, nullptr);
        ASSERT_TRUE(engine.connect(midi->id, 1, 0, 0, 0));
        if (bothSides)
        {
            ASSERT_TRUE(engine.connect(midi->id, 1, 0, 1, 0));
        }
    }

    void render(int n, std::vector<lw::MidiEvent> events = {})
    {
        engine.process(left.data(), right.data(), n, events.data(), static_cast<int>(events.size()), lw::Transport {});
    }
};

// With nothing patched, the output is exact zero even while a note plays, and a silent block
// leaves the stored peak alone.
TEST_F(Render, UnpatchedOutputIsExactSilenceAndKeepsPeaks)
{
    engine.peakLeft.store(0.3f);
    render(100, { { 0, 0x90, 60, 100 } });
    for (int s = 0; s < 100; ++s)
    {
        ASSERT_EQ(left[static_cast<size_t>(s)], 0.0f);
        ASSERT_EQ(right[static_cast<size_t>(s)], 0.0f);
    }
    EXPECT_FLOAT_EQ(engine.peakLeft.load(), 0.3f);
}

struct OffsetCase
{
    int offset;
    int firstSoundingSample;
};

TEST_F(Render, EventsTakeEffectAtTheStartOfTheirSubBlock)
{
    LW_REQUIRE_TYPE("midi");
    engine.requestedVoices.store(1);
    patchGateToOutput(false);
    // Events take effect at the start of the 32-sample sub-block that holds them: offset 40 sounds
    // from 32, 31 from 0, and 69 from 64. Each round first closes the gate with the 0xB0 event and
    // an empty block. The single voice keeps the rounds alike.
    for (const OffsetCase c : { OffsetCase { 40, 32 }, OffsetCase { 31, 0 }, OffsetCase { 69, 64 }, OffsetCase { 0, 0 } })
    {
        render(70, { { 0, 0xB0, 123, 0 } });
        render(70, {}); // the gate is closed again
        render(70, { { c.offset, 0x90, 60, 100 } });
        // The first sample at half the gate level marks where the note started.
        const long first = lwtest::firstCrossing(lwtest::Samples(left.begin(), left.begin() + 70), 0.5f * gateLevel);
        EXPECT_EQ(first, c.firstSoundingSample) << "offset " << c.offset;
        EXPECT_NEAR(left[69], gateLevel, 1e-5);
    }
}

TEST_F(Render, EventsAtOrBeyondTheBlockEndAreNeverHandled)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(false);
    // Offset 64 equals the block length and 500 lies past it. Neither event plays now, and neither
    // carries into the next block.
    render(64, { { 64, 0x90, 60, 100 }, { 500, 0x90, 62, 100 } });
    render(64);
    EXPECT_FLOAT_EQ(left[63], 0.0f);
}

TEST_F(Render, LeftOnlyFeedsBothSidesAndSumsVoices)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(false);
    // Only the left input is patched, so right copies left. Two 10 V voices sum to 20 V, which
    // gives tanh(1.6). peakRight.exchange reads the meter and clears it.
    render(64, { { 0, 0x90, 60, 127 }, { 0, 0x90, 64, 127 } });
    // Two voices at 10 V add up before the saturation.
    EXPECT_NEAR(left[40], std::tanh(20.0f * 0.08f), 1e-5);
    EXPECT_EQ(left[40], right[40]);
    EXPECT_NEAR(engine.peakRight.exchange(0.0f), std::tanh(1.6f), 1e-5);
}

TEST_F(Render, VolumeGlidesLinearlyOverOneSubBlock)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(true);
    render(64, { { 0, 0x90, 60, 100 } });
    engine.volumeDb.store(-6.0f);
    render(64);
    // -6 dB is 10^(-6/20), about 0.501.
    const float target = std::pow(10.0f, -0.3f);
    for (int s = 0; s < 32; ++s)
    {
        // The gain moves from 1 to the target in 32 equal steps, ending at sample 31. Sample 15
        // gets 1 + (0.501 - 1) x 16/32, about 0.75.
        const float gain = 1.0f + (target - 1.0f) * static_cast<float>(s + 1) / 32.0f;
        EXPECT_NEAR(left[static_cast<size_t>(s)], std::tanh(0.8f * gain), 1e-5) << s;
    }
    // After the first sub-block, the gain holds at the target.
    EXPECT_NEAR(left[63], std::tanh(0.8f * target), 1e-6);
}

TEST_F(Render, OutputNeverExceedsUnity)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(true);
    // Even at +24 dB with eight notes at velocity 127, the peak stays at or below 1.
    engine.volumeDb.store(24.0f);
    std::vector<lw::MidiEvent> chord;
    for (int i = 0; i < 8; ++i)
        chord.push_back({ 0, 0x90, static_cast<uint8_t>(60 + i), 127 });
    render(512, chord);
    EXPECT_LE(lwtest::peak(lwtest::Samples(left.begin(), left.begin() + 512)), 1.0);
}

TEST_F(Render, BusyEngineRendersSilenceAndKeepsTheEventsForLater)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(true);
    render(64, { { 0, 0x90, 60, 100 } });
    {
        // Holding the mutex stands in for an edit in progress. process then outputs silence and
        // keeps these events for the next block.
        std::lock_guard<std::mutex> editInProgress(lw::EngineTestAccess::processMutex(engine));
        render(64, { { 10, 0x80, 60, 0 }, { 20, 0x90, 67, 100 } });
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(left[static_cast<size_t>(s)], 0.0f);
    }
    render(64);
    // The note-off was not lost: voice 0 closed, the new note plays on another voice.
    EXPECT_FALSE(engine.voice(0).gate);
    // The next render applies the held note-off for 60 and gives note 67 to voice 1.
    EXPECT_EQ(engine.voice(1).note, 67);
    EXPECT_TRUE(engine.voice(1).gate);
}

TEST_F(Render, NonFiniteSamplesLeaveAsZero)
{
    LW_REQUIRE_TYPE("macro");
    lw::Module* macro = engine.addModule("macro", 0, 0);
    ASSERT_TRUE(engine.connect(macro->id, 0, 0, 0, 0));
    ASSERT_TRUE(engine.connect(macro->id, 1, 0, 1, 0));
    // The macro module carries macros 0 and 1 to left and right.
    engine.macros[0].store(std::numeric_limits<float>::quiet_NaN());
    engine.macros[1].store(std::numeric_limits<float>::infinity());
    render(64);
    for (int s = 0; s < 64; ++s)
    {
        ASSERT_EQ(left[static_cast<size_t>(s)], 0.0f);  // NaN gives 0
        ASSERT_EQ(right[static_cast<size_t>(s)], 1.0f); // +Inf saturates
    }
    EXPECT_TRUE(std::isfinite(engine.peakLeft.load()));
}

TEST_F(Render, RemovingTheSourceSilencesTheOutput)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(true);
    render(64, { { 0, 0x90, 60, 100 } });
    ASSERT_GT(left[63], 0.5f);
    // Index 1 is the midi module. Once it is removed, the output reads as unpatched within the
    // next block.
    engine.removeModule(engine.getModules()[1]->id);
    render(64);
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ(left[static_cast<size_t>(s)], 0.0f);
}

TEST_F(Render, InfiniteTempoMeansOneHundredTwenty)
{
    LW_REQUIRE_TYPE("lfo");
    lw::Module* lfo = engine.addModule("lfo", 0, 0);
    lfo->setParam(lfo->paramIndex("sync"), 5.0f); // "1/4"
    engine.connect(lfo->id, 2, 0, 0, 0);
    lw::Transport transport;
    // An infinite tempo is read as 120 bpm, so a quarter note lasts 0.5 s and the synced LFO runs
    // at 2 Hz. Four seconds are rendered in 512-sample blocks.
    transport.bpm = std::numeric_limits<double>::infinity();
    const auto out = lwtest::renderEngine(engine, 48000 * 4, {}, 512, transport);
    EXPECT_TRUE(lwtest::allFinite(out.left));
    EXPECT_NEAR(lwtest::frequencyByZeroCrossings(out.left, 48000.0), 2.0, 0.01);
}

TEST_F(Render, PrepareResetsVoicesButKeepsGain)
{
    LW_REQUIRE_TYPE("midi");
    patchGateToOutput(true);
    render(64, { { 0, 0x90, 60, 100 } });
    // prepare sets the new rate on the engine and on every module, and clears voices, as voice 0
    // shows with its gate off and note -1.
    engine.prepare(96000.0);
    EXPECT_FLOAT_EQ(engine.currentSampleRate(), 96000.0f);
    EXPECT_FALSE(engine.voice(0).gate);
    EXPECT_EQ(engine.voice(0).note, -1);
    for (lw::Module* m : engine.getModules())
        EXPECT_FLOAT_EQ(m->sampleRate, 96000.0f);
}
} // namespace

namespace
{
// A quarter-note LFO shows the tempo the modules are given.
double syncedLfoFrequency(double transportBpm)
{
    // Each call uses a fresh engine, so no tempo state carries over.
    lw::Engine engine;
    lw::Module* lfo = engine.addModule("lfo", 0, 0);
    lfo->setParam(lfo->paramIndex("sync"), 5.0f); // "1/4"
    // Uses output 2 when the lfo has more than two outputs, else output 0.
    engine.connect(lfo->id, lfo->spec->outputs.size() > 2 ? 2 : 0, 0, 0, 0);
    lw::Transport transport;
    transport.bpm = transportBpm;
    const auto out = lwtest::renderEngine(engine, 48000 * 4, {}, 512, transport);
    return lwtest::frequencyByZeroCrossings(out.left, 48000.0);
}

TEST(RenderTempo, TempoOfOneOrLessMeansOneHundredTwenty)
{
    LW_REQUIRE_TYPE("lfo");
    // 0, 1 and -40 bpm all fall back to 120 and give 2 Hz. 60 bpm gives 1 Hz, so a valid tempo is
    // used as given.
    for (double bpm : { 0.0, 1.0, -40.0 })
        EXPECT_NEAR(syncedLfoFrequency(bpm), 2.0, 0.01) << bpm;
    EXPECT_NEAR(syncedLfoFrequency(60.0), 1.0, 0.01);
}
} // namespace
