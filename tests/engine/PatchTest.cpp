/*
 * Tests loading and saving patches through Engine. It covers snapshot round trips, the fresh
 * output module that an empty patch gives, and the rejection of bad or repeated ids and unknown
 * types. It also covers clamping of positions and parameters, the bound on module count, the
 * one-cable-per-input rule and the conversion of old vco tune values. The Patch fixture picks any
 * registered type with jacks, and entry and cable build records for that type. Each test passes
 * them to loadPatch, which replaces the whole graph, then inspects the modules, the cables and the
 * id and colour counters.
 */
#include "tests/engine/EngineTestTypes.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class Patch : public ::testing::Test
{
protected:
    lw::Engine engine;
    std::string type = lwtest::typeWithPorts();
    const lw::ModuleSpec* spec = nullptr;

    void SetUp() override
    {
        // A fatal failure in SetUp stops the test body from running, so cable never dereferences a
        // null spec.
        if (type.empty())
            FAIL() << "no module type with jacks is registered";
        spec = lw::findSpec(type);
    }

    ModuleState entry(int id, std::string t = {}, int x = 0, int row = 0) { return ModuleState { id, t.empty() ? type : t, x, row, {} }; }
    // A cable always runs from the source's output 0 into input toPort of the target. toPort must
    // be below the type's input count.
    CableState cable(int from, int to, int colour = 0, int toPort = 0)
    {
        return CableState { from, spec->outputs[0].id, to, spec->inputs[static_cast<size_t>(toPort)].id, colour };
    }
};

TEST(PatchLoad, EmptyPatchGivesAFreshOutputModule)
{
    lw::Engine engine;
    // loadPatch returns the modules it replaced, here the original output module, and builds a new
    // one with id 0.
    lw::Module* before = engine.getModules()[0];
    const auto replaced = engine.loadPatch(PatchData {});
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].get(), before);
    const auto modules = engine.getModules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_NE(modules[0], before);
    EXPECT_EQ(engine.nextModuleId(), 1);
    EXPECT_EQ(engine.nextColour, 0);
}

TEST_F(Patch, SnapshotRoundTripRebuildsAnEqualGraph)
{
    lw::Module* a = engine.addModule(type, 30, 1);
    lw::Module* b = engine.addModule(type, 150, 0);
    // Each parameter is set to 30 percent of its range. Stepped parameters round that value, and
    // the snapshot carries whatever was stored.
    for (int i = 0; i < a->paramCount; ++i)
    {
        const lw::ParamSpec& p = spec->params[static_cast<size_t>(i)];
        a->setParam(i, p.min + (p.max - p.min) * 0.3f);
    }
    engine.connect(a->id, 0, b->id, 0, 3);
    engine.connect(b->id, 0, 0, 0, 6);
    engine.getModules()[0]->x.store(900);

    const PatchData first = engine.snapshot();
    lw::Engine other;
    other.loadPatch(first);
    const PatchData second = other.snapshot();

    ASSERT_EQ(second.modules.size(), first.modules.size());
    for (size_t i = 0; i < first.modules.size(); ++i)
    {
        EXPECT_EQ(second.modules[i].id, first.modules[i].id);
        EXPECT_EQ(second.modules[i].type, first.modules[i].type);
        EXPECT_EQ(second.modules[i].x, first.modules[i].x);
        EXPECT_EQ(second.modules[i].row, first.modules[i].row);
        ASSERT_EQ(second.modules[i].params.size(), first.modules[i].params.size());
        for (size_t p = 0; p < first.modules[i].params.size(); ++p)
        {
            EXPECT_EQ(second.modules[i].params[p].id, first.modules[i].params[p].id);
            EXPECT_EQ(second.modules[i].params[p].value, first.modules[i].params[p].value);
        }
    }
    ASSERT_EQ(second.cables.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(second.cables[i].from, first.cables[i].from);
        EXPECT_EQ(second.cables[i].fromPort, first.cables[i].fromPort);
        EXPECT_EQ(second.cables[i].to, first.cables[i].to);
        EXPECT_EQ(second.cables[i].toPort, first.cables[i].toPort);
        EXPECT_EQ(second.cables[i].colour, first.cables[i].colour);
    }
    EXPECT_EQ(first.modules[0].type, "output");
    EXPECT_TRUE(first.modules[0].params.empty());
    // Ids 0, 1 and 2 are in use, so the next id is 3. The colour counter equals the two cables
    // loaded.
    EXPECT_EQ(other.nextModuleId(), 3);
    EXPECT_EQ(other.nextColour, 2);
}

TEST_F(Patch, BadIdsAreSkippedAndOutputEntriesOnlyMoveTheOutput)
{
    PatchData p;
    // Id 0 belongs to the output and -3 is negative, so both entries are skipped. The output entry
    // with id 7 only moves the existing output. The second id 4 and the unknown type are dropped,
    // which leaves one module and next id 5.
    p.modules = { entry(0), entry(-3), entry(7, "output", -45, -5), entry(4, {}, 15), entry(4, {}, 999), entry(5, "unknown") };
    if (! spec->params.empty())
        p.modules[4].params = { ParamState { spec->params[0].id, spec->params[0].max } };
    engine.loadPatch(p);
    const auto modules = engine.getModules();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0]->id, 0);
    EXPECT_EQ(modules[0]->x.load(), -45); // the fixed output keeps its place as stored
    EXPECT_EQ(modules[0]->row.load(), -5);
    EXPECT_EQ(modules[1]->id, 4);
    EXPECT_EQ(modules[1]->x.load(), 15); // the repeated id is ignored entirely
    if (! spec->params.empty())
    {
        EXPECT_FLOAT_EQ(modules[1]->param(0), spec->params[0].defaultValue);
    }
    EXPECT_EQ(engine.nextModuleId(), 5);
}

TEST_F(Patch, PositionsAreClampedAndHostileIdsRefused)
{
    PatchData p;
    // Non-output modules clamp negative positions to 0 and clamp huge ones into the bounds checked
    // below. Id 2000000 is refused, which leaves the output and ids 1 and 2.
    p.modules = { entry(1, {}, -45, -2), entry(2000000), entry(2, {}, 2147483647, 2147483647) };
    engine.loadPatch(p);
    const auto modules = engine.getModules();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[1]->x.load(), 0);
    EXPECT_EQ(modules[1]->row.load(), 0);
    EXPECT_LE(modules[2]->x.load(), 1000000);
    EXPECT_LE(modules[2]->row.load(), 1000);
    EXPECT_EQ(engine.nextModuleId(), 3); // no overflow from a huge id
}

TEST_F(Patch, ModuleCountPerPatchIsBounded)
{
    PatchData p;
    for (int i = 1; i <= 2000; ++i)
        p.modules.push_back(entry(i));
    engine.loadPatch(p);
    EXPECT_EQ(engine.getModules().size(), 513u); // the output module and 512 others
}

TEST_F(Patch, ParametersAreClampedLastOneWinsUnknownIgnored)
{
    ASSERT_FALSE(spec->params.empty());
    const lw::ParamSpec& p0 = spec->params[0];
    PatchData p;
    p.modules = { entry(1) };
    // Entries apply in order, and the last one for an id wins. A NaN resets the value to the
    // default, as setParam does. Once the NaN is removed, min - 1000 clamps to min. The unknown id
    // is ignored.
    p.modules[0].params = { { p0.id, p0.max + 1000.0f }, { "nope", 1.0f }, { p0.id, p0.min - 1000.0f }, { p0.id, std::nanf("") } };
    engine.loadPatch(p);
    EXPECT_FLOAT_EQ(engine.getModules()[1]->param(0), p0.defaultValue);
    p.modules[0].params.pop_back();
    engine.loadPatch(p);
    EXPECT_FLOAT_EQ(engine.getModules()[1]->param(0), p0.min);
}

TEST_F(Patch, SecondCableIntoAnInputIsDroppedAndColoursCountConnectedCables)
{
    PatchData p;
    p.modules = { entry(1), entry(2), entry(3) };
    // Only the cables 1 to 3 and 1 to 2 survive. The cables 2 to 3 and 3 to 3 hit an input already
    // taken, and 9 to 2 names no module. The colour counter becomes 2, the count of accepted
    // cables, whatever colours the records held.
    p.cables = { cable(1, 3, 40), cable(2, 3, 41), cable(1, 2, 42), cable(9, 2, 43), cable(3, 3, 44) };
    engine.loadPatch(p);
    const auto cables = engine.getCables();
    ASSERT_EQ(cables.size(), 2u);
    EXPECT_EQ(cables[0].fromModule, 1);
    EXPECT_EQ(cables[0].toModule, 3);
    EXPECT_EQ(cables[1].toModule, 2);
    EXPECT_EQ(engine.nextColour, 2);
}

TEST_F(Patch, SelfCablesAndLoopsAreAccepted)
{
    PatchData p;
    p.modules = { entry(1), entry(2) };
    // One cable runs from a module's output into its own input. A second runs back into module 1
    // on input 1 when the type has one.
    p.cables = { cable(1, 1), cable(2, 1, 0, spec->inputs.size() > 1 ? 1 : 0) };
    if (spec->inputs.size() < 2)
        p.cables.pop_back();
    engine.loadPatch(p);
    EXPECT_EQ(engine.getCables().size(), p.cables.size());
}

struct TuneCase
{
    std::vector<ParamState> params;
    float fine;
};

TEST(PatchLoad, OldTuneValuesBecomeFineTuning)
{
    LW_REQUIRE_TYPE("vco");
    const lw::ModuleSpec* vco = lw::findSpec("vco");
    lw::Engine probe;
    auto fresh = probe.createModule("vco", 1);
    const int fineIndex = fresh->paramIndex("fine");
    ASSERT_GE(fineIndex, 0);
    ASSERT_GE(fresh->paramIndex("tune"), 0);
    const lw::ParamSpec& fineSpec = vco->params[static_cast<size_t>(fineIndex)];
    // Expected values are clamped to fine's range, matching the clamping of stored values.
    auto limited = [&](float v) { return std::clamp(v, fineSpec.min, fineSpec.max); };

    // The part of tune beyond a whole number, times 100, becomes fine. 2.3 gives 30, and -0.5
    // gives 50, so the whole number taken from -0.5 is -1. An explicit fine wins in whichever
    // order it comes.
    const TuneCase cases[] = {
        { { { "tune", 2.3f } }, limited((2.3f - 2.0f) * 100.0f) },
        { { { "tune", -0.5f } }, limited(50.0f) },
        { { { "tune", 2.3f }, { "fine", 7.0f } }, limited(7.0f) },
        { { { "fine", 7.0f }, { "tune", 2.3f } }, limited(7.0f) },
    };
    for (const TuneCase& c : cases)
    {
        lw::Engine engine;
        PatchData p;
        p.modules = { ModuleState { 1, "vco", 0, 0, c.params } };
        engine.loadPatch(p);
        EXPECT_NEAR(engine.getModules()[1]->param(fineIndex), c.fine, 1e-3);
    }
}
} // namespace
