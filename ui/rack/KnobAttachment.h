#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace rack
{
// Binds a knob to a host parameter as juce::SliderParameterAttachment does,
// but always shows the value the parameter holds, never the one a change
// announces: a host may announce NaN, which the parameter refuses, and a
// slider set to NaN never settles (its value never compares equal to itself,
// so it posts a change message on every delivery and the message loop spins).
class KnobAttachment : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater, private juce::Slider::Listener
{
public:
    KnobAttachment(juce::RangedAudioParameter& parameter, juce::Slider& slider, juce::UndoManager* undoManager = nullptr);
    ~KnobAttachment() override;

private:
    void parameterValueChanged(int, float) override;
    void parameterGestureChanged(int, bool) override {}
    void handleAsyncUpdate() override;
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::UndoManager* undoManager;
    // Set while the knob follows the parameter, so it does not write it back.
    bool followingParameter = false;

    JUCE_DECLARE_NON_COPYABLE(KnobAttachment)
};
} // namespace rack
