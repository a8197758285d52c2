#pragma once

#include "ui/rack/CableLayer.h"
#include "ui/rack/CableOverlay.h"
#include "ui/rack/ModuleComponent.h"
#include "ui/rack/OutputPanel.h"
#include "ui/rack/PatchHost.h"
#include "ui/rack/RackContent.h"
#include "ui/SystemDialogs.h"

#include "engine/Engine.h"
#include "plugin/EditorLimits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LitzenwirrProcessor;

namespace rack
{
// The rack view: a scrolling area of module panels in rows, the fixed output
// panel at its right edge and the cable overlay above both. Kept in step with
// the engine; every graph edit goes through the engine.
class PatchArea : public juce::Component, public PatchHost, public juce::Timer, public juce::ChangeListener
{
public:
    class Viewport : public juce::Viewport
    {
    public:
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    };

    // Menus and alerts of the rack and its panels go to `dialogs`: the
    // editor's own, so tests answer them where they answer the editor's.
    explicit PatchArea(LitzenwirrProcessor& processor, EditorDialogs& dialogs = SystemDialogs::shared());
    ~PatchArea() override;

    std::function<void(float)> onZoomChanged;

    void syncWithEngine();
    void setZoom(float newZoom);

    static void fillAddMenu(juce::PopupMenu& menu, lw::Category category, std::function<void(const std::string&)> onChosen);
    void showAddMenu(juce::Point<int> rackPos, juce::Point<int> screenPos);
    void addModule(const std::string& typeId, std::optional<juce::Point<int>> rackPos = std::nullopt);

    // PatchHost
    void jackPressed(JackComponent& jack, const juce::MouseEvent& e) override;
    void jackDragged(const juce::MouseEvent& e) override;
    void jackReleased(const juce::MouseEvent& e) override;
    void jackCleared(JackComponent& jack) override;
    int dragHighlightFor(JackComponent& jack) override;
    juce::Colour cableColourFor(JackComponent& jack) override;
    void moduleDragStarted(ModuleComponent& panel, const juce::MouseEvent& e) override;
    void moduleDragged(ModuleComponent& panel, const juce::MouseEvent& e) override;
    void moduleDragEnded(ModuleComponent& panel) override;
    void moduleMenuRequested(ModuleComponent& panel) override;
    void moduleRemoveRequested(ModuleComponent& panel) override;
    juce::AudioProcessorValueTreeState& getValueTreeState() override;
    EditorDialogs& getDialogs() override { return dialogs; }

    void resized() override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Views for tests and the benchmark.
    const std::vector<lw::Cable>& getCables() const { return cables; }
    Viewport& getViewport() { return viewport; }
    RackContent& getContent() { return content; }
    OutputPanel& getOutputPanel() { return outputPanel; }
    CableOverlay& getOverlay() { return overlay; }
    bool isDraggingCable() const { return draggingCable; }
    // (x, row) of the leftmost gap of widthPx in the rows in view.
    juce::Point<int> findFreeSlot(int widthPx) const;
    juce::Point<float> jackCentre(JackComponent& jack);

private:
    LitzenwirrProcessor& processor;
    lw::Engine& engine;
    EditorDialogs& dialogs;
    Viewport viewport;
    RackContent content;
    OutputPanel outputPanel;
    CableOverlay overlay;

public:
    // Read from outside (the editor's zoom slider and replace question);
    // written only by the rack itself.
    std::vector<std::unique_ptr<ModuleComponent>> modules;
    float zoom = lw::editorLimits::defaultZoom;

private:
    std::vector<lw::Cable> cables;

    // The cable drag record. dragOrigin is the pressed jack, which may differ
    // from dragSource when a cable was picked up from an input.
    bool draggingCable = false;
    JackComponent* dragSource = nullptr;
    JackComponent* dragTarget = nullptr;
    JackComponent* dragOrigin = nullptr;
    juce::Point<float> dragPosition;
    int dragColour = 0;

    juce::Point<int> moduleDragOrigin;
    juce::Point<float> moduleDragMouseStart;

    // The resting cables come from the layer; the loose cable and the cables
    // of a panel being dragged are drawn live on top, and only their own
    // areas are repainted as they move.
    CableLayer cableLayer;
    const ModuleComponent* movingPanel = nullptr;
    juce::Rectangle<int> liveCablesArea;

    void syncWithEngine(int preferredId);
    void deletePanelsWhere(const std::function<bool(const ModuleComponent&)>& doomed);
    void packRows(int preferredId);
    void updateContentSize();
    void layoutModule(ModuleComponent& panel);
    void repaintJacks();
    void redrawResampledLayers();
    ModuleComponent* panelFor(int moduleId) const;
    // Between a patch load and the change message that syncs the rack, old
    // panels show modules the engine no longer holds, under ids the new patch
    // reuses: gestures and late results act only on modules still there.
    bool stillInEngine(const lw::Module& module);
    bool stillInEngine(const JackComponent& jack);

    void resetCableDrag();
    void cablesMoved();
    JackComponent* jackAt(juce::Point<float> pos);
    JackComponent* sourceJackOf(const lw::Cable& cable) const;
    JackComponent* targetJackOf(const lw::Cable& cable);
    bool isVisibleInRack(const juce::Component& c) const;
    bool isDropTarget(JackComponent& jack);
    juce::RectangleList<int> cableClip() const;
    void paintCables(juce::Graphics& g);
    void drawCable(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, float thickness) const;
    bool isLive(const lw::Cable& cable) const;
    void forEachDrawnCable(bool live, const std::function<void(juce::Point<float>, juce::Point<float>, int colour)>& fn);
    juce::Rectangle<int> curveBounds(juce::Point<float> from, juce::Point<float> to) const;
    juce::Rectangle<int> liveCablesBounds();
    void repaintLiveCables();

    void moduleMenuDone(juce::Component::SafePointer<ModuleComponent> panel, int result);
    void duplicateModule(ModuleComponent& panel);
    static void resetToDefaults(lw::Module& module);
    void disconnectAll(int moduleId);
    void removeModuleLater(juce::Component::SafePointer<ModuleComponent> panel);
    void removeModuleNow(ModuleComponent* panel);
    bool reportIfRackFull(const std::string& typeId);
    void scrollIntoView(int moduleId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchArea)
};
} // namespace rack
