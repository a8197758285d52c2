#pragma once

#include "ui/rack/ChoiceButton.h"
#include "ui/rack/JackComponent.h"
#include "ui/rack/KnobAttachment.h"
#include "ui/rack/LiveDisplay.h"
#include "ui/rack/PanelLayer.h"

#include "engine/Module.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace rack
{
class PatchHost;

// The panel of one engine module, built from its type's record: title, one control per
// parameter, one jack per port, lamps, an optional live display, a close box.
// Laid out once at zoom 1; the rack places and scales it with a transform.
class ModuleComponent : public juce::Component
{
public:
    struct ParamControl
    {
        int paramIndex = 0;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<ChoiceButton> choice;
        std::unique_ptr<KnobAttachment> attachment;
        juce::Rectangle<int> labelBounds;
        juce::Rectangle<int> cellBounds;
        juce::Rectangle<float> ledBounds;
        float lastMeter = -1.0f;
        // Set while the user holds the slider, so refresh leaves it alone.
        bool held = false;

        ParamControl() = default;
        ParamControl(ParamControl&&) = default;
        ParamControl& operator=(ParamControl&&) = default;
        // The attachment goes first, then the choice button, then the slider.
        ~ParamControl();
    };

    struct JackSlot
    {
        std::unique_ptr<JackComponent> jack;
        juce::Rectangle<int> labelBounds;
        juce::Rectangle<float> ledBounds;
        float lastMeter = -1.0f;
    };

    ModuleComponent(lw::Module& module, PatchHost& host);
    ~ModuleComponent() override;

    lw::Module& module;

    void updateSize();
    virtual void refresh();
    virtual void layoutContents();

    void forEachJack(const std::function<void(JackComponent&)>& fn);
    JackComponent* getJack(bool isOutput, int index);

    const std::vector<ParamControl>& getControls() const { return controls; }
    PanelLayer& getLayer() { return layer; }
    const std::vector<JackSlot>& getInputs() const { return inputs; }
    const std::vector<JackSlot>& getOutputs() const { return outputs; }
    LiveDisplay* getDisplay() const { return display.get(); }
    juce::Rectangle<int> getCloseBox() const { return closeBox; }
    juce::Rectangle<int> getInputArea() const { return inputArea; }
    juce::Rectangle<int> getOutputArea() const { return outputArea; }
    bool isDragging() const { return dragging; }
    bool isCloseBoxHovered() const { return closeHovered; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    // A lamp: a dark disc that glows in the colour with the level (0..1).
    static void drawLed(juce::Graphics& g, juce::Rectangle<float> r, float level, juce::Colour colour);

protected:
    PatchHost& host;
    std::vector<ParamControl> controls;
    std::vector<JackSlot> inputs;
    std::vector<JackSlot> outputs;
    std::unique_ptr<LiveDisplay> display;
    juce::Rectangle<int> inputArea;
    juce::Rectangle<int> outputArea;
    juce::Rectangle<int> closeBox;
    int laidOutWidth = -1;
    int laidOutInputs = -1;
    bool dragging = false;

    float meterValue(int index) const;
    // The standard panel's still drawing: everything but lamps and the close box.
    void paintPanel(juce::Graphics& g);
    void paintMovingParts(juce::Graphics& g);
    // The still drawing from the panel's cached layer; `look` sums up what a
    // subclass's `paintStill` shows beyond the standard panel.
    void paintLayered(juce::Graphics& g, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill);

private:
    // JUCE's slider value box swallows the wheel; this hears it there and
    // passes it on, as every other part of the panel does.
    struct ValueBoxWheel : juce::MouseListener
    {
        explicit ValueBoxWheel(juce::Component& owner) : panel(owner) {}
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        juce::Component& panel;
    };

    bool closeHovered = false;
    ValueBoxWheel valueBoxWheel { *this };
    PanelLayer layer;

    void addParamControl(int index);
    void addJacks();
    void setCloseHovered(bool hovered);
    void refreshLamp(float& lastMeter, int meterIndex, juce::Rectangle<float> ledBounds);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModuleComponent)
};
} // namespace rack
