/*
 * Tests lw::Engine's module graph: id assignment and its limits, connecting and disconnecting
 * ports, removal, the order modules are processed in, and edits made while another thread renders.
 * A new engine holds only the output module with id 0, and getModules lists it first, followed by
 * added modules in the order they were added; several tests index that list by id. The Graph
 * fixture uses a registered type that has jacks and places every module at x 0 in row 0.
 */
#include "tests/engine/EngineTestTypes.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
class Graph : public ::testing::Test
{
protected:
    lw::Engine engine;
    std::string type = lwtest::typeWithPorts();

    // Every fixture test connects port 0 of this type, so the fixture stops when no such type is
    // registered.
    void SetUp() override { ASSERT_FALSE(type.empty()) << "no module type with jacks is registered"; }

    int add() { return engine.addModule(type, 0, 0)->id; }
};

TEST(Engine, StartsWithOnlyTheOutputModule)
{
    lw::Engine engine;
    const auto modules = engine.getModules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]->id, 0);
    EXPECT_EQ(modules[0]->spec->id, "output");
    EXPECT_TRUE(engine.getCables().empty());
    EXPECT_TRUE(engine.processingOrderIds().empty());
    EXPECT_EQ(engine.nextModuleId(), 1);
}

TEST(Engine, RefusesOutputAndUnknownTypes)
{
    lw::Engine engine;
    // A second output module and an unknown type are refused, and a refused add does not use up an
    // id, so the next id stays 1.
    EXPECT_EQ(engine.addModule("output", 0, 0), nullptr);
    EXPECT_EQ(engine.addModule("no-such-type", 0, 0), nullptr);
    EXPECT_EQ(engine.getModules().size(), 1u);
    EXPECT_EQ(engine.nextModuleId(), 1);
    // The output module cannot be removed.
    engine.removeModule(0);
    EXPECT_EQ(engine.getModules().size(), 1u);
}

TEST_F(Graph, IdsCountUpAndPositionsAreKept)
{
    lw::Module* a = engine.addModule(type, -30, 2);
    lw::Module* b = engine.addModule(type, 45, 0);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(a->x.load(), -30); // stored unchanged
    EXPECT_EQ(a->row.load(), 2);
    engine.removeModule(2);
    // Removing id 2 does not free it, so the next add still gets 3.
    EXPECT_EQ(engine.addModule(type, 0, 0)->id, 3); // ids are never reused
}

// A rack can never hold more than a patch load accepts, so it always reloads whole.
TEST_F(Graph, ModuleCountIsBoundedLikeAPatchLoad)
{
    // The loop adds maxModules modules and the next add is refused; the snapshot of the full rack
    // then loads with the same module count.
    for (size_t i = 0; i < lw::Engine::maxModules; ++i)
        ASSERT_NE(engine.addModule(type, 0, 0), nullptr) << i;
    EXPECT_EQ(engine.addModule(type, 0, 0), nullptr);
    lw::Engine reloaded;
    reloaded.loadPatch(engine.snapshot());
    EXPECT_EQ(reloaded.getModules().size(), engine.getModules().size());
}

// A patch holding the highest id a load accepts leaves no id to count up to:
// new modules then take the lowest free ids, and the rack still reloads whole.
TEST_F(Graph, ARackLoadedAtTheIdBoundStillTakesNewModules)
{
    // Because id maxModuleId is taken, counting up is impossible, so new modules fill the free ids
    // 2 and 3. The reload counts 5: output, the two loaded modules and the two new ones.
    PatchData patch;
    patch.modules.push_back(ModuleState { lw::Engine::maxModuleId, type, 0, 0, {} });
    patch.modules.push_back(ModuleState { 1, type, 0, 0, {} });
    engine.loadPatch(patch);
    const lw::Module* a = engine.addModule(type, 0, 0);
    const lw::Module* b = engine.addModule(type, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->id, 2);
    EXPECT_EQ(b->id, 3);
    lw::Engine reloaded;
    reloaded.loadPatch(engine.snapshot());
    EXPECT_EQ(reloaded.getModules().size(), 5u);
}

TEST_F(Graph, ConnectReplacesTheCableInAnInput)
{
    const int a = add(), b = add(), c = add();
    // An input holds one cable: the second connect to c's input 0 replaces a's cable, and its
    // colour 5 is the one kept.
    EXPECT_TRUE(engine.connect(a, 0, c, 0, 4));
    EXPECT_TRUE(engine.connect(b, 0, c, 0, 5));
    const auto cables = engine.getCables();
    ASSERT_EQ(cables.size(), 1u);
    EXPECT_EQ(cables[0].fromModule, b);
    EXPECT_EQ(cables[0].colour, 5);
    // Index 3 is c, whose input 0 must now point at the output buffer of b, which is index 2.
    lw::Module* target = engine.getModules()[3];
    EXPECT_EQ(target->inputs[0], &engine.getModules()[2]->outputs[0]);
}

TEST_F(Graph, ConnectRefusesPortsOutOfRangeAndMissingModules)
{
    const int a = add(), b = add();
    const int outputs = static_cast<int>(lw::findSpec(type)->outputs.size());
    const int inputs = static_cast<int>(lw::findSpec(type)->inputs.size());
    // Port indices equal to the port count, or -1, and the missing id 99 are all refused without
    // adding a cable.
    EXPECT_FALSE(engine.connect(a, outputs, b, 0, 0));
    EXPECT_FALSE(engine.connect(a, -1, b, 0, 0));
    EXPECT_FALSE(engine.connect(a, 0, b, inputs, 0));
    EXPECT_FALSE(engine.connect(a, 0, b, -1, 0));
    EXPECT_FALSE(engine.connect(a, 0, 99, 0, 0));
    EXPECT_FALSE(engine.connect(99, 0, b, 0, 0));
    EXPECT_TRUE(engine.getCables().empty());
    EXPECT_TRUE(engine.connect(a, 0, a, 0, 0)); // a module may feed itself
}

TEST_F(Graph, ChainIsOrderedFromSourceToSink)
{
    // The modules are added in reverse, so the expected order a, b, c can only come from the
    // cables, not from list position.
    const int c = add(), b = add(), a = add();
    engine.connect(a, 0, b, 0, 0);
    engine.connect(b, 0, c, 0, 0);
    EXPECT_EQ(engine.processingOrderIds(), (std::vector<int> { a, b, c }));
}

TEST_F(Graph, UnconnectedModulesKeepListOrder)
{
    const int a = add(), b = add();
    EXPECT_EQ(engine.processingOrderIds(), (std::vector<int> { a, b }));
}

TEST_F(Graph, LoopsAndTheirDownstreamFollowInListOrder)
{
    const int a = add(), b = add(), d = add(), e = add();
    ASSERT_GE(lw::findSpec(type)->inputs.size(), 1u);
    engine.connect(a, 0, b, 0, 0);
    // a and b feed each other, forming a loop, and d hangs below it. The unconnected e comes
    // first, and the loop with its downstream d follows in list order.
    engine.connect(b, 0, a, 0, 0);
    if (lw::findSpec(type)->inputs.size() > 1)
        engine.connect(b, 0, d, 1, 0);
    else
        engine.connect(b, 0, d, 0, 0);
    EXPECT_EQ(engine.processingOrderIds(), (std::vector<int> { e, a, b, d }));
}

TEST_F(Graph, RemovingASourceClearsTheInputsItFed)
{
    const int a = add();
    // Cables into the output module use id 0 as the target.
    engine.connect(a, 0, 0, 0, 0);
    lw::Module* out = engine.getModules()[0];
    ASSERT_NE(out->inputs[0], nullptr);
    engine.removeModule(a);
    EXPECT_EQ(out->inputs[0], nullptr);
    EXPECT_TRUE(engine.getCables().empty());
    // The output module itself never appears in processingOrderIds, so the order is empty once a
    // is gone.
    EXPECT_TRUE(engine.processingOrderIds().empty());
    engine.removeModule(12345); // a missing id changes nothing
    EXPECT_EQ(engine.getModules().size(), 1u);
}

TEST_F(Graph, DisconnectClearsOneInput)
{
    const int a = add(), b = add();
    engine.connect(a, 0, b, 0, 0);
    // An out-of-range input and the missing module 99 are ignored, leaving the one cable in place.
    engine.disconnect(b, 7000); // out of range: nothing
    engine.disconnect(99, 0);
    EXPECT_EQ(engine.getCables().size(), 1u);
    engine.disconnect(b, 0);
    EXPECT_TRUE(engine.getCables().empty());
    EXPECT_EQ(engine.getModules()[2]->inputs[0], nullptr);
}

// Edits from one thread while another renders: no crash, no torn graph.
TEST_F(Graph, EditsWhileRenderingAreSafe)
{
    std::atomic<bool> stop { false };
    // The audio thread renders 256-sample blocks, each with a note-on at sample 0, while the main
    // thread adds modules and cables each one into the output's input 0, which replaces the
    // previous cable there. Every third new module is removed, and every fiftieth loop reloads the
    // engine from its own snapshot.
    std::thread audio(
        [&]
        {
            std::vector<float> l(256), r(256);
            const lw::MidiEvent e { 0, 0x90, 60, 100 };
            while (! stop.load())
            {
                engine.process(l.data(), r.data(), 256, &e, 1, lw::Transport {});
                // Like a device callback: the next block comes a little later.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (int i = 0; i < 120; ++i)
    {
        const int a = add();
        engine.connect(a, 0, 0, 0, i);
        if (i % 3 == 0)
            engine.removeModule(a);
        if (i % 50 == 0)
            engine.loadPatch(engine.snapshot());
    }
    // The render thread is stopped and joined before the fixture's engine is destroyed; the test
    // passes by finishing without a crash or hang.
    stop.store(true);
    audio.join();
    SUCCEED();
}
} // namespace
