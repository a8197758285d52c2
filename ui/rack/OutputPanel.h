#pragma once

#include "ui/rack/JackComponent.h"
#include "ui/rack/KnobAttachment.h"
#include "ui/rack/PanelLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class LitzenwirrProcessor;

namespace rack
{
class PatchHost;

// The fixed panel at the rack's right edge that stands for the output module:
// the two final input jacks, the host volume knob and the output meters.
class OutputPanel : public juce::Component
{
public:
    OutputPanel(LitzenwirrProcessor& processor, PatchHost& host);
    ~OutputPanel() override;

    // Called by the rack's timer with the peaks it took from the engine.
    void updateMeters(float peakLeft, float peakRight);

    JackComponent& getLeftJack() { return leftJack; }
    JackComponent& getRightJack() { return rightJack; }
    juce::Slider& getVolumeSlider() { return volumeSlider; }
    float getMeterLevel(int side) const { return meterLevels[static_cast<size_t>(side)]; }
    juce::Rectangle<float> getMeterArea() const { return meterArea; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    LitzenwirrProcessor& processor;
    JackComponent leftJack;
    JackComponent rightJack;
    juce::Slider volumeSlider;
    std::unique_ptr<KnobAttachment> volumeAttachment;
    std::array<float, 2> meterLevels {};
    std::array<float, 2> paintedFills {}; // bar fill heights last asked to repaint
    juce::Rectangle<float> meterArea;

    PanelLayer layer;

    // Height of a bar's filled part; 0 when it would be half a pixel or less.
    float meterFill(int side) const;
    juce::Rectangle<float> meterBar(int side) const;
    // Everything but the meter bars.
    void paintStill(juce::Graphics& g);
    void paintMeters(juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputPanel)
};
} // namespace rack
