// The delay memory a rack holds stays within the engine's budget, whatever a
// patch asks for, whatever is added, at every sample rate.

#include "tests/engine/EngineTestTypes.h"
#include "engine/Engine.h"
#include "engine/modules/effects/Echo.h"
#include "tests/kit/HeapBytes.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One MiB, the most a refused full-rack load may allocate.
constexpr double mebibyte = 1024.0 * 1024.0;

// Allocator overhead: a few bytes per buffer, a page per buffer the heap maps.
double slackFor(double bytes)
{
    // Four percent plus one page: a need of 64 MiB allows about 2.6 MiB of drift, and a need of
    // zero still allows 4096 bytes.
    return 0.04 * bytes + 4096.0;
}

// A patch of count modules of one type, ids counting up from firstId, all at the origin, with no
// parameters and no cables.
PatchData rackOf(const std::string& type, size_t count, int firstId = 1)
{
    PatchData patch;
    for (size_t i = 0; i < count; ++i)
        patch.modules.push_back(ModuleState { firstId + static_cast<int>(i), type, 0, 0, {} });
    return patch;
}

bool holdsMemory(const lw::Module& module)
{
    // Only called on modules of type "delay": the reference cast throws std::bad_cast on anything
    // that is not an lw::Echo. True once the echo's left buffer holds samples.
    return ! dynamic_cast<const lw::Echo&>(module).left.empty();
}

// The budget is summed from what each type says it needs, so that must be
// what its prepare takes, at any rate, also when the rate falls again.
TEST(DelayMemory, EveryTypeNeedsWhatItsPrepareAllocates)
{
    int typesWithMemory = 0;
    for (const lw::ModuleSpec& spec : lw::registry())
    {
        auto module = spec.factory();
        module->init(spec, 1);
        // Baseline after init and before any prepare, so each later difference counts only what
        // prepare holds.
        const double empty = lwtest::heapBytes();
        // Rates fall as well as rise, and 48 kHz comes twice, so each prepare must replace earlier
        // buffers rather than add to them.
        for (float rate : { 192000.0f, 44100.0f, 96000.0f, 48000.0f, 48000.0f })
        {
            module->prepare(rate);
            const double held = lwtest::heapBytes() - empty;
            const double need = lw::Engine::memoryNeed(spec.id, rate);
            EXPECT_NEAR(held, need, slackFor(need)) << spec.id << " at " << rate << " Hz";
        }
        typesWithMemory += lw::Engine::memoryNeed(spec.id, 48000.0f) > 0.0 ? 1 : 0;
        module->prepareWithoutMemory(48000.0f);
        // Preparing without memory must give everything back, leaving the heap within 4096 bytes
        // of the baseline.
        EXPECT_NEAR(lwtest::heapBytes() - empty, 0.0, slackFor(0.0)) << spec.id << " prepared without memory";
    }
    EXPECT_EQ(typesWithMemory, 5) << "string, comb, echo, reverb, chorus";
}

// What a module left without memory by a rate change does: silence on every
// output whatever it hears, and sound again once it is prepared.
TEST(DelayMemory, ATypeWithoutItsMemoryIsSilentUntilPreparedAgain)
{
    for (const char* type : { "string", "comb", "delay", "chorus", "reverb" })
    {
        LW_REQUIRE_TYPE(type);
        SCOPED_TRACE(type);
        lwtest::ModuleHarness h(type, 48000.0f, 8);
        for (const lw::PortSpec& port : lw::findSpec(type)->inputs)
            h.setInputFunction(port.id, [](long s) { return s % 100 < 50 ? 5.0f : -5.0f; });
        for (int v = 0; v < 8; ++v)
            h.setKeyboard(v, 0.1f * v, true);

        // With no memory the module must stay finite and exactly zero on every output and voice
        // over 2000 samples.
        h.module().prepareWithoutMemory(192000.0f);
        h.render(2000);
        for (const auto& port : h.lastOutputs())
            for (const lwtest::Samples& voice : port)
            {
                EXPECT_TRUE(lwtest::allFinite(voice));
                EXPECT_EQ(lwtest::peak(voice), 0.0);
            }

        h.setSampleRate(48000.0f);
        h.render(4000);
        EXPECT_GT(lwtest::peak(h.output(h.module().spec->outputs[0].id)), 0.1);
    }
}

// One row of the full-rack table: a type, the engine rate, and whether a rack of
// lw::Engine::maxModules of that type fits the budget.
struct FullRack
{
    const char* type;
    float rate;
    bool fits;
};

// Racks at the module cap: what a 150 KB patch file can ask for.
const FullRack fullRacks[] = {
    { "string", 48000.0f, true },                                                              // 64 MB
    { "string", 192000.0f, true },                                                             // 256 MB, the budget exactly
    { "comb", 48000.0f, true },     { "comb", 192000.0f, true }, { "chorus", 48000.0f, true }, // 16 MB
    { "chorus", 192000.0f, true },                                                             // 64 MB
    { "reverb", 48000.0f, true },                                                              // 90 MB
    { "reverb", 192000.0f, false },                                                            // 356 MB
    { "delay", 48000.0f, false },                                                              // 1 GB
    { "delay", 192000.0f, false },                                                             // 4 GB
    { "vco", 192000.0f, true },
};

TEST(DelayMemory, ARackFullOfOneTypeLoadsOnlyWithinTheBudget)
{
    for (const FullRack& row : fullRacks)
    {
        LW_REQUIRE_TYPE(row.type);
        SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(static_cast<int>(row.rate)) + " Hz");
        lw::Engine engine;
        engine.prepare(row.rate);
        // A module present before the load, so a refused load can be checked to leave the earlier
        // rack and its pointers in place.
        lw::Module* kept = engine.addModule("vco", 0, 0);
        const auto before = engine.getModules();
        const PatchData full = rackOf(row.type, lw::Engine::maxModules);

        // patchFits must predict the load's outcome before anything is built.
        EXPECT_EQ(engine.patchFits(full), row.fits);
        const double heapBefore = lwtest::heapBytes();
        const auto replaced = engine.loadPatch(full);
        const double allocated = lwtest::heapBytes() - heapBefore;

        // Whether the load fits or not, its allocation stays within the budget plus slack.
        EXPECT_LE(allocated, lw::Engine::memoryBudget + slackFor(lw::Engine::memoryBudget));
        if (row.fits)
        {
            EXPECT_EQ(replaced.size(), 2u);
            EXPECT_EQ(engine.getModules().size(), lw::Engine::maxModules + 1);
        }
        else
        {
            EXPECT_TRUE(replaced.empty()) << "refused";
            EXPECT_EQ(engine.getModules(), before) << "the previous rack stays";
            EXPECT_EQ(engine.findModule(kept->id), kept);
            // A refused rack asking for up to 4 GB allocating under one MiB shows it was turned
            // down on its summed need alone.
            EXPECT_LT(allocated, mebibyte) << "refused before anything is made";
        }
    }
}

TEST(DelayMemory, ARefusedPatchLeavesTheRackToTakeTheNextOne)
{
    lw::Engine engine;
    // The engine is never prepared here; 512 echoes exceed the budget and are refused with an
    // empty result.
    ASSERT_TRUE(engine.loadPatch(rackOf("delay", 512)).empty());
    // Ids 600 to 1111 in the second refused patch: had either refused load moved the id counter,
    // nextModuleId would not be 129 at the end.
    ASSERT_TRUE(engine.loadPatch(rackOf("delay", 512, 600)).empty());
    const auto replaced = engine.loadPatch(rackOf("delay", 128));
    EXPECT_EQ(replaced.size(), 1u);
    EXPECT_EQ(engine.getModules().size(), 129u) << "128 echoes fill the budget at 48 kHz exactly";
    EXPECT_EQ(engine.nextModuleId(), 129);
}

struct AddCase
{
    // Rate and the number of echoes that fill the budget at it; four times the rate allows a
    // quarter as many, 128 against 32.
    float rate;
    int echoes;
};

TEST(DelayMemory, AddingStopsAtTheBudgetButNotForTypesWithoutMemory)
{
    for (const AddCase& row : { AddCase { 48000.0f, 128 }, AddCase { 192000.0f, 32 } })
    {
        SCOPED_TRACE(row.rate);
        lw::Engine engine;
        engine.prepare(row.rate);
        int added = 0;
        // Adds echoes until the engine turns one down with nullptr.
        while (engine.addModule("delay", 0, 0) != nullptr)
            ++added;
        EXPECT_EQ(added, row.echoes);
        EXPECT_FALSE(engine.hasRoomFor("delay"));
        // A string needs memory too, so a full budget refuses it; a vco needs none and is still
        // added.
        EXPECT_FALSE(engine.hasRoomFor("string"));
        EXPECT_TRUE(engine.hasRoomFor("vco"));
        EXPECT_NE(engine.addModule("vco", 0, 0), nullptr);

        // Room comes back with a module taken out, for one echo only.
        engine.removeModule(1);
        // Taking out module 1 frees room for exactly one more echo, as the next two adds show.
        EXPECT_TRUE(engine.hasRoomFor("delay"));
        EXPECT_NE(engine.addModule("delay", 0, 0), nullptr);
        EXPECT_EQ(engine.addModule("delay", 0, 0), nullptr);
    }
}

TEST(DelayMemory, ARackTooBigForANewRateKeepsItsFirstModulesAndSilencesTheRest)
{
    // Baseline taken before the engine exists, so each prepare's whole holding is measured against
    // the budget.
    const double heapBefore = lwtest::heapBytes();
    {
        lw::Engine engine;
        lw::Module* vco = engine.addModule("vco", 0, 0);
        std::vector<lw::Module*> echoes;
        for (int i = 0; i < 40; ++i)
        {
            echoes.push_back(engine.addModule("delay", 0, 0));
            ASSERT_NE(echoes.back(), nullptr);
            // Each echo is fed from the vco's output 2, and the last echo feeds module 0.
            ASSERT_TRUE(engine.connect(vco->id, 2, echoes.back()->id, 0, 0));
        }
        ASSERT_TRUE(engine.connect(echoes.back()->id, 0, 0, 0, 0));

        std::vector<float> left(512), right(512);
        auto render = [&]
        {
            for (int block = 0; block < 4; ++block)
                engine.process(left.data(), right.data(), 512, nullptr, 0, lw::Transport {});
        };
        auto peakOf = [](const lw::Module* m)
        {
            float peak = 0.0f;
            for (float sample : m->outputs[0].data[0])
            {
                EXPECT_TRUE(std::isfinite(sample));
                peak = std::max(peak, std::fabs(sample));
            }
            return peak;
        };

        // Up, down and up again: memory taken away at 192 kHz must come back at 48 kHz and be
        // taken again.
        for (float rate : { 192000.0f, 48000.0f, 192000.0f })
        {
            SCOPED_TRACE(rate);
            engine.prepare(rate);
            EXPECT_LE(lwtest::heapBytes() - heapBefore, lw::Engine::memoryBudget + slackFor(lw::Engine::memoryBudget));
            render();
            // At 192 kHz the budget holds 32 echoes, as in the adding test, so echoes 0 to 31 keep
            // memory and 32 to 39 go silent; at 48 kHz all 40 fit.
            const size_t sounding = rate > 100000.0f ? 32 : 40;
            for (size_t i = 0; i < echoes.size(); ++i)
            {
                // Memory goes to echoes in the order they were added.
                EXPECT_EQ(holdsMemory(*echoes[i]), i < sounding) << "echo " << i;
                if (i < sounding)
                    EXPECT_GT(peakOf(echoes[i]), 0.1f) << "echo " << i;
                else
                    EXPECT_EQ(peakOf(echoes[i]), 0.0f) << "echo " << i;
            }
            for (size_t s = 0; s < left.size(); ++s)
                ASSERT_TRUE(std::isfinite(left[s]) && std::isfinite(right[s]));
            EXPECT_EQ(engine.hasRoomFor("delay"), sounding == echoes.size()) << "no echo joins silent ones";
            EXPECT_TRUE(engine.hasRoomFor("vco"));
        }
    }
}
} // namespace
