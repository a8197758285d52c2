// A module that runs before its source (a feedback loop, a module patched into
// itself) hears the source one sub-block late. When that sub-block was short,
// the end of an uneven host block, the reader must still hear the signal go on
// 32 samples late, never samples from before it nor with samples left out, so a
// loop sounds the same whatever blocks the host hands over.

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

// The first sample of the sub-block that holds sample t, for host blocks
// cycling through `blocks`.
long subBlockStart(long t, const std::vector<int>& blocks)
{
    long start = 0;
    for (size_t k = 0;; ++k)
    {
        const long size = blocks[k % blocks.size()];
        if (t < start + size)
            return start + (t - start) / lw::subBlockSize * lw::subBlockSize;
        start += size;
    }
}

TEST(LoopRead, AHeldGateHeardThroughALoopRisesOnceAndNeverFallsBack)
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

        // The gate opens at the start of the note's sub-block and is heard 32
        // samples later. 10 V at the default level 0.8 and centre pan: 8 V on the right.
        const long heard = subBlockStart(noteOn, unevenBlocks) + lw::subBlockSize;
        const float held = std::tanh(8.0f * 0.08f);
        for (long i = noteOn - 1000; i < total; ++i)
            ASSERT_NEAR(r.left[static_cast<size_t>(i)], i < heard ? 0.0f : held, 1e-6) << "sample " << i;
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

// An oscillator synced by its own sine: each restart sets the sine to 0, and
// it hears that 32 samples later, then the rise through 1 V that restarts it
// again. Heard on the left as tanh of 0.08 × the sine; in whole sub-blocks
// only, it is the sound to match.
TEST(LoopRead, AnOscillatorSyncedByItsOwnSineSoundsTheSameInAnyHostBlocks)
{
    LW_REQUIRE_TYPE("vco");
    lw::ScopedFlushDenormals flush;
    lw::PatchData p;
    p.modules = { { 1, "vco", 0, 0, { { "oct", -2.0f } } } };
    p.cables = { { 1, "sin", 1, "sync", 0 }, { 1, "sin", 0, "l", 1 } };
    auto render = [&p](const std::vector<int>& blocks)
    {
        lw::Engine engine;
        engine.prepare(44100.0);
        engine.requestedVoices.store(1);
        engine.loadPatch(p);
        return lwtest::renderEngine(engine, 44100, {}, blocks).left;
    };
    const lwtest::Samples whole = render({ 512 });
    long restarts = 0;
    for (size_t i = 1; i < whole.size(); ++i)
        restarts += whole[i] == 0.0f && whole[i - 1] > 0.0f ? 1 : 0;
    ASSERT_GT(restarts, 100); // it does sync itself

    for (const std::vector<int>& blocks : { std::vector<int> { 183 }, std::vector<int> { 100 }, std::vector<int> { 7 }, unevenBlocks })
    {
        SCOPED_TRACE(::testing::Message() << "host blocks of " << blocks.front() << (blocks.size() > 1 ? " and others" : ""));
        const lwtest::Samples split = render(blocks);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(split[i], whole[i], 1e-6) << "sample " << i;
    }
}
} // namespace
