#pragma once

#include "ui/ParameterFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace rack
{
// Binds a knob to a host parameter as juce::SliderParameterAttachment does,
// but the knob shows the value the parameter holds (see ParameterFollower).
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment(juce::RangedAudioParameter& parameter, juce::Slider& slider, juce::UndoManager* undoManager = nullptr);
    ~KnobAttachment() override;

private:
    void show(float value);
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::UndoManager* undoManager;
    ParameterFollower follower;
    // Set while the knob follows the parameter, so it does not write it back.
    bool followingParameter = false;

    JUCE_DECLARE_NON_COPYABLE(KnobAttachment)
};
} // namespace rack
