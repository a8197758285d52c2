#pragma once

#include "CableOverlay.h"
#include "ModuleComponent.h"
#include "OutputPanel.h"
#include "PatchHost.h"
#include "RackContent.h"

#include "engine/Engine.h"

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
class PatchArea : public juce::Component,
                  public PatchHost,
                  public juce::Timer,
                  public juce::ChangeListener
{
public:
    class Viewport : public juce::Viewport
    {
    public:
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    };

    explicit PatchArea(LitzenwirrProcessor& processor);
    ~PatchArea() override;

    std::function<void(float)> onZoomChanged;

    void syncWithEngine();
    void setZoom(float newZoom);
    float getZoom() const { return zoom; }
    const std::vector<std::unique_ptr<ModuleComponent>>& getModules() const { return modules; }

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

    void resized() override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    LitzenwirrProcessor& processor;
    lw::Engine& engine;
    Viewport viewport;
    RackContent content;
    OutputPanel outputPanel;
    CableOverlay overlay;
    std::vector<std::unique_ptr<ModuleComponent>> modules;
    std::vector<lw::Cable> cables;
    float zoom = 0.8f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchArea)
};
} // namespace rack
