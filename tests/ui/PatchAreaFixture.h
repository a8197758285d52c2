#pragma once

// A rack view on a fresh processor with an empty patch, its menus and alerts
// recorded instead of shown, and helpers that drive it as a user would.
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "plugin/Templates.h"
#include "ui/rack/PatchArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lwtest
{
class PatchAreaFixture : public ::testing::Test
{
public:
    LitzenwirrProcessor processor;
    RecordingDialogs dialogs;
    std::unique_ptr<rack::PatchArea> area;

    void SetUp() override
    {
        processor.applyPatch(buildTemplate(0));
        processor.editorZoom.store(1.0f);
    }

    void TearDown() override
    {
        area.reset();
        runPosted();
    }

    // The rack at a size; zoom 1 unless the test stored another one first.
    void openRack(int width = 1408, int height = 654)
    {
        area = std::make_unique<rack::PatchArea>(processor, dialogs);
        area->setSize(width, height);
    }

    lw::Module& add(const std::string& type, int x, int row)
    {
        auto* module = processor.engine.addModule(type, x, row);
        if (module == nullptr)
            throw std::logic_error("engine refused " + type);
        if (area != nullptr)
            area->syncWithEngine();
        return *module;
    }

    rack::ModuleComponent& panel(int id)
    {
        for (const auto& p : area->modules)
            if (p->module.id == id)
                return *p;
        throw std::logic_error("no panel for module " + std::to_string(id));
    }

    rack::JackComponent& output(int id, int port) { return *panel(id).getJack(true, port); }
    rack::JackComponent& input(int id, int port) { return *panel(id).getJack(false, port); }

    // A load as the processor makes it while an editor is open: the replaced
    // modules wait in the parking list until the rack has let go of them.
    void loadWithRackOpen(const PatchData& patch)
    {
        auto replaced = processor.engine.loadPatch(patch);
        {
            std::lock_guard<std::mutex> lock(processor.pendingMutex);
            for (auto& m : replaced)
                processor.pendingModules.push_back(std::move(m));
        }
        area->changeListenerCallback(&processor);
    }

    // The same load before its change message has reached the rack: the old
    // panels still show the replaced modules, whose ids the new patch reuses.
    void loadNotYetSynced(const PatchData& patch)
    {
        auto replaced = processor.engine.loadPatch(patch);
        const std::lock_guard<std::mutex> lock(processor.pendingMutex);
        for (auto& m : replaced)
            processor.pendingModules.push_back(std::move(m));
    }

    static void runPosted() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

    juce::Point<float> centreOf(rack::JackComponent& jack) { return area->jackCentre(jack); }

    // One cable gesture on `pressed`: press at its centre, drag through the
    // given rack-area points, release at the last one.
    void gesture(rack::JackComponent& pressed, std::vector<juce::Point<float>> path, juce::ModifierKeys mods = left)
    {
        const auto down = pressed.getLocalBounds().toFloat().getCentre();
        pressed.mouseDown(mouseAt(pressed, down, mods));
        auto last = down;
        for (const auto p : path)
        {
            last = pressed.getLocalPoint(area.get(), p);
            pressed.mouseDrag(mouseAt(pressed, last, mods, 1, down));
        }
        pressed.mouseUp(mouseAt(pressed, last, mods, 1, down));
    }

    void connectByMouse(rack::JackComponent& from, rack::JackComponent& to) { gesture(from, { centreOf(to) }); }

    int cableCount() { return static_cast<int>(processor.engine.getCables().size()); }
};
} // namespace lwtest
