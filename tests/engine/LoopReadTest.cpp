// A module that runs before its source (a feedback loop, a module patched into
// itself) hears the source's previous sub-block whole. When that sub-block was
// short, the end of an uneven host block, the signal must continue through the
// rest of the row rather than replay samples from before it.

#include "tests/engine/EngineTestTypes.h"
#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "engine/modules/utilities/Attenuverter.h"
#include "engine/modules/utilities/Mixer.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A host that hands over blocks of uneven sizes in turn (657 samples a cycle).
const std::vector<int> unevenBlocks = { 256, 128, 24, 7, 47, 3, 192 };

// The MIDI gate through an attenuverter, whose other half runs in a loop
// through a wavefolder, into mixer channel 6: the mixer runs before the
// attenuverter and hears its gate a sub-block late.
lw::PatchData gateThroughALoop()
{
    lw::PatchData p;
    p.modules = { { 13, "folder", 0, 0, {} }, { 24, "mixer", 150, 0, {} }, { 25, "midi", 450, 0, {} }, { 48, "atten", 600, 0, {} } };
    p.cables = {
        { 48, "b", 13, "in", 0 }, { 13, "out", 48, "b", 1 }, { 25, "gate", 48, "a", 2 }, { 48, "a", 24, "in6", 3 }, { 24, "r", 0, "l", 4 }
    };
    return p;
}

TEST(LoopRead, AHeldGateHeardThroughALoopNeverFallsBack)
{
    for (const char* type : { "folder", "mixer", "midi", "atten" })
        LW_REQUIRE_TYPE(type);
    lw::ScopedFlushDenormals flush;
    // The note falls in the 7-sample block, and later notes in others.
    for (const long noteOn : { 43116L, 43116L + 657 + 300, 43116L + 2 * 657 + 410 })
    {
        SCOPED_TRACE(::testing::Message() << "note on at " << noteOn);
        lw::Engine engine;
        engine.prepare(48000.0);
        engine.requestedVoices.store(1);
        engine.loadPatch(gateThroughALoop());
        const long total = noteOn + 20 * 657;
        const lwtest::EngineRender r
            = lwtest::renderEngine(engine, total, { { static_cast<int32_t>(noteOn), 0x90, 60, 100 } }, unevenBlocks);

        // 10 V at the default level 0.8 and centre pan: 8 V on the right.
        const float held = std::tanh(8.0f * 0.08f);
        const long first = lwtest::firstCrossing(r.left, 0.5f * held, true, static_cast<size_t>(noteOn));
        ASSERT_GE(first, noteOn);
        ASSERT_LE(first, noteOn + 2 * lw::subBlockSize); // a sub-block late through the loop
        for (long i = first; i < total; ++i)
            ASSERT_NEAR(r.left[static_cast<size_t>(i)], held, 1e-6) << "sample " << i;
    }
}

// The loop closed by a cable connected right after the short sub-block: the
// mixer reads that sub-block at once.
TEST(LoopRead, AReaderConnectedRightAfterAShortSubBlockHearsItHeld)
{
    for (const char* type : { "folder", "mixer", "midi", "atten" })
        LW_REQUIRE_TYPE(type);
    lw::ScopedFlushDenormals flush;
    lw::PatchData patch = gateThroughALoop();
    patch.cables.erase(
        std::remove_if(patch.cables.begin(), patch.cables.end(), [](const lw::CableState& c) { return c.to == 24 && c.toPort == "in6"; }),
        patch.cables.end());
    lw::Engine engine;
    engine.prepare(48000.0);
    engine.requestedVoices.store(1);
    engine.loadPatch(patch);
    // Up to the end of the 7-sample block that holds the note.
    const long noteOn = 43116;
    lwtest::renderEngine(engine, 43120, { { static_cast<int32_t>(noteOn), 0x90, 60, 100 } }, unevenBlocks);

    ASSERT_TRUE(engine.connect(48, lw::Attenuverter::aOutput, 24, lw::Mixer::firstInput + 5, 3));
    const lwtest::EngineRender after = lwtest::renderEngine(engine, 47 + 3 + 192, {}, { 47, 3, 192 });
    const float held = std::tanh(8.0f * 0.08f);
    for (size_t i = 0; i < after.left.size(); ++i)
        ASSERT_NEAR(after.left[i], held, 1e-6) << "sample " << i << " after the cable";
}

// Rising edges of a sync-like reading: on at 1 V or more, off at 0.5 V or less.
std::vector<long> risingEdges(const lwtest::Samples& volts)
{
    std::vector<long> edges;
    bool on = false;
    for (size_t i = 0; i < volts.size(); ++i)
    {
        if (! on && volts[i] >= 1.0f)
            edges.push_back(static_cast<long>(i));
        on = on ? volts[i] > 0.5f : volts[i] >= 1.0f;
    }
    return edges;
}

// An oscillator synced by its own sine: each restart sets the sine to 0, and
// it hears that a sub-block later, then the rise through 1 V that restarts it
// again. Heard on the left as tanh of 0.08 × the sine.
TEST(LoopRead, AnOscillatorSyncedByItsOwnSineRestartsOnlyAfterItRose)
{
    LW_REQUIRE_TYPE("vco");
    lw::ScopedFlushDenormals flush;
    for (const std::vector<int>& blocks : { std::vector<int> { 183 }, unevenBlocks, std::vector<int> { 192 } })
    {
        SCOPED_TRACE(::testing::Message() << "host blocks of " << blocks.front() << (blocks.size() > 1 ? " and others" : ""));
        lw::PatchData p;
        p.modules = { { 1, "vco", 0, 0, { { "oct", -2.0f } } } };
        p.cables = { { 1, "sin", 1, "sync", 0 }, { 1, "sin", 0, "l", 1 } };
        lw::Engine engine;
        engine.prepare(44100.0);
        engine.requestedVoices.store(1);
        engine.loadPatch(p);
        const long total = 44100;
        const lwtest::EngineRender r = lwtest::renderEngine(engine, total, {}, blocks);

        lwtest::Samples sine(r.left.size());
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = std::atanh(r.left[i]) / 0.08f;
        // A restart is a sample at exactly 0 V after the sine had risen.
        std::vector<long> restarts;
        for (size_t i = 1; i < sine.size(); ++i)
            if (sine[i] == 0.0f && sine[i - 1] > 0.0f)
                restarts.push_back(static_cast<long>(i));
        ASSERT_GT(restarts.size(), 100u);
        // Between two restarts the sine rose through 1 V: the edge that caused the second.
        const std::vector<long> edges = risingEdges(sine);
        size_t e = 0;
        for (size_t k = 1; k < restarts.size(); ++k)
        {
            while (e < edges.size() && edges[e] <= restarts[k - 1])
                ++e;
            ASSERT_TRUE(e < edges.size() && edges[e] < restarts[k])
                << "restart at " << restarts[k] << " without a rise since the one at " << restarts[k - 1];
        }
    }
}
} // namespace
