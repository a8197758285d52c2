// The rack follows the engine: one panel per module, new panels after every
// load, parked modules freed only once no panel shows them.
#include "tests/ui/PatchAreaFixture.h"

#include "plugin/PatchTree.h"
#include "ui/rack/MixerComponent.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
using PatchAreaSync = lwtest::PatchAreaFixture;

// The engine's list also holds the output module, id 0, which has no panel here, so there is one
// panel fewer than modules. Each panel must show a module still in the engine, no module may have
// two panels, and all panels sit in the scrolling content.
void expectOnePanelPerModule(rack::PatchArea& area, lw::Engine& engine)
{
    const auto modules = engine.getModules();
    const auto& panels = area.modules;
    ASSERT_EQ(panels.size(), modules.size() - 1) << "every module but the output has a panel";
    std::set<const lw::Module*> shown;
    for (const auto& p : panels)
    {
        EXPECT_NE(p->module.id, 0);
        EXPECT_NE(std::find(modules.begin(), modules.end(), &p->module), modules.end()) << "panel of a vanished module";
        EXPECT_TRUE(shown.insert(&p->module).second) << "two panels for module " << p->module.id;
        EXPECT_EQ(p->getParentComponent(), &area.getContent());
    }
}

TEST_F(PatchAreaSync, PanelsFollowAddAndRemove)
{
    openRack();
    EXPECT_TRUE(area->modules.empty());

    add("vco", 0, 0);
    // Ids follow the order of adding: vco 1, vcf 2, mixer 3.
    const int filter = add("vcf", 300, 0).id;
    add("mixer", 0, 1);
    expectOnePanelPerModule(*area, processor.engine);
    EXPECT_NE(dynamic_cast<rack::MixerComponent*>(&panel(3)), nullptr) << "the mixer gets its own panel";

    processor.engine.removeModule(filter);
    // Removing the module in the engine alone leaves its panel in place; the sync drops it.
    area->syncWithEngine();
    expectOnePanelPerModule(*area, processor.engine);
    EXPECT_EQ(area->modules.size(), 2u);
}

TEST_F(PatchAreaSync, EveryTemplateLoadReplacesEveryPanel)
{
    openRack();
    // Template 0 is skipped because SetUp already applied it, so each load here replaces a
    // different patch.
    for (int index = 1; index < static_cast<int>(templateNames().size()); ++index)
    {
        SCOPED_TRACE(templateNames()[static_cast<size_t>(index)]);
        // A SafePointer goes null when its panel is deleted, which shows that no old panel was
        // kept and reused.
        std::vector<juce::Component::SafePointer<rack::ModuleComponent>> before;
        for (const auto& p : area->modules)
            before.emplace_back(p.get());

        loadWithRackOpen(buildTemplate(index));

        expectOnePanelPerModule(*area, processor.engine);
        EXPECT_FALSE(area->modules.empty());
        for (const auto& old : before)
            EXPECT_EQ(old.getComponent(), nullptr) << "a panel survived the load";
        // The lock guards the parking list the processor shares, and it is released at the end of
        // each pass.
        std::lock_guard<std::mutex> lock(processor.pendingMutex);
        EXPECT_TRUE(processor.pendingModules.empty()) << "parked modules are freed by the sync";
    }
}

// Each old panel, as it goes, must find its module still parked, not freed.
class ParkedWhilePanelDies : public juce::ComponentListener
{
public:
    explicit ParkedWhilePanelDies(LitzenwirrProcessor& p) : processor(p) {}
    int deleted = 0;
    int deletedAfterFree = 0;

    void watch(rack::ModuleComponent& panel)
    {
        // The module is recorded at watch time, keyed by the panel, so the deletion callback can
        // find it without reading the dying panel's members.
        shows[&panel] = &panel.module;
        panel.addComponentListener(this);
    }

    void componentBeingDeleted(juce::Component& c) override
    {
        const lw::Module* module = shows.at(&c);
        ++deleted;
        std::lock_guard<std::mutex> lock(processor.pendingMutex);
        // A module counts as parked if some entry in the parking list owns it; otherwise it was
        // freed while its panel still existed.
        const bool parked = std::any_of(processor.pendingModules.begin(), processor.pendingModules.end(),
                                        [module](const auto& m) { return m.get() == module; });
        if (! parked)
            ++deletedAfterFree;
    }

private:
    LitzenwirrProcessor& processor;
    std::map<juce::Component*, const lw::Module*> shows;
};

TEST_F(PatchAreaSync, ParkedModulesAreFreedOnlyAfterTheirPanelsAreGone)
{
    // Template 1 gives the rack panels to watch, where the empty template 0 would give none.
    processor.applyPatch(buildTemplate(1));
    openRack();
    ParkedWhilePanelDies watcher(processor);
    for (const auto& p : area->modules)
        watcher.watch(*p);
    const auto panelCount = static_cast<int>(area->modules.size());

    loadWithRackOpen(buildTemplate(2));

    // Every watched panel must die during the load, and none of them after its module was freed.
    EXPECT_EQ(watcher.deleted, panelCount);
    EXPECT_EQ(watcher.deletedAfterFree, 0);
}

TEST_F(PatchAreaSync, TimerTakesTheOutputPeaksOncePerTick)
{
    openRack();
    processor.engine.peakLeft.store(0.5f);
    processor.engine.peakRight.store(0.25f);

    // The tick reads each peak and resets it to 0 in the engine, so a peak is counted only once.
    area->timerCallback();
    EXPECT_EQ(processor.engine.peakLeft.load(), 0.0f) << "the tick takes the peak with exchange";
    EXPECT_EQ(processor.engine.peakRight.load(), 0.0f);
    EXPECT_FLOAT_EQ(area->getOutputPanel().getMeterLevel(0), 0.5f);
    EXPECT_FLOAT_EQ(area->getOutputPanel().getMeterLevel(1), 0.25f);

    area->timerCallback();
    EXPECT_LT(area->getOutputPanel().getMeterLevel(0), 0.5f) << "without a new peak the meter falls";
}

// Positions come from host states and files: the farthest a load lets through must still work.
TEST_F(PatchAreaSync, ModulesAtTheFarEndOfTheRackStayReachable)
{
    openRack();
    PatchData patch;
    // Forty sequencers at extreme positions: the load bounds them and packing lines them up, so
    // the row runs far to the right.
    for (int id = 1; id <= 40; ++id)
        patch.modules.push_back(ModuleState { id, "seq", 2000000000, 1000000, {} });
    loadWithRackOpen(patch);
    ASSERT_EQ(area->modules.size(), 40u);

    int right = 0;
    for (const auto& p : area->modules)
        right = std::max(right, p->module.x.load() + p->module.width() * 15);
    EXPECT_GT(right, 1000000) << "the last panel ends past the bound";
    area->setZoom(1.5f);
    // Even at this size, the content width keeps the 900 px margin past the last panel, scaled by
    // zoom.
    EXPECT_EQ(area->getContent().getWidth(), juce::roundToInt((right + 900) * 1.5f));
    area->addModule("vco");
    // Scrolling to the far corner and painting there must produce an image the size of the rack.
    area->getViewport().setViewPosition(area->getContent().getWidth(), area->getContent().getHeight());
    const auto image = lwtest::paintToImage(*area);
    EXPECT_EQ(image.getWidth(), area->getWidth());
}

TEST_F(PatchAreaSync, PackingKeepsToThePositionsALoadKeeps)
{
    const int bound = lw::Engine::maxRackX;
    PatchData patch;
    patch.modules.push_back(ModuleState { 1, "vco", bound - 100, 0, {} });
    patch.modules.push_back(ModuleState { 2, "vcf", bound, 0, {} });
    // Id 3 lies far past the bound, and ids 4 and 5 share one position, so packing has work to do.
    patch.modules.push_back(ModuleState { 3, "seq", 2000000000, 0, {} });
    patch.modules.push_back(ModuleState { 4, "lfo", bound, 5000, {} });
    patch.modules.push_back(ModuleState { 5, "lfo", bound, 5000, {} });
    processor.applyPatch(patch);
    // The patch's file text as applied without an editor; opening the rack and packing must leave
    // it unchanged.
    const auto savedWithoutEditor = patchToFileText(processor.engine.snapshot());

    openRack();
    loadWithRackOpen(patch);
    EXPECT_EQ(patchToFileText(processor.engine.snapshot()), savedWithoutEditor);
    area->syncWithEngine();
    EXPECT_EQ(patchToFileText(processor.engine.snapshot()), savedWithoutEditor) << "after a second packing";
}

TEST_F(PatchAreaSync, DestroyingTheRackStopsListeningToLoads)
{
    openRack();
    add("vco", 0, 0);
    area.reset();
    // The load sends a change message; the destroyed rack must have stopped listening before that
    // message is delivered.
    processor.applyPatch(buildTemplate(1));
    runPosted(); // a change message reaching a deleted rack would crash here
}
} // namespace
