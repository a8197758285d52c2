#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Tells a control the value a host parameter holds whenever the parameter
// changes, on the message thread, as juce::ParameterAttachment does; but it
// reads the held value rather than the one a change announces. A host may
// announce NaN, which the parameter refuses (it stores its default), and a
// control given NaN never settles: a slider set to NaN posts a change message
// on every delivery, because its value never compares equal to itself.
class ParameterFollower : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    // `show` gets the held value in the parameter's own units.
    ParameterFollower(juce::RangedAudioParameter& parameter, std::function<void(float)> show);
    ~ParameterFollower() override;

    // Shows the held value now.
    void showHeldValue();

private:
    void parameterValueChanged(int, float) override;
    void parameterGestureChanged(int, bool) override {}
    void handleAsyncUpdate() override;

    juce::RangedAudioParameter& parameter;
    std::function<void(float)> show;

    JUCE_DECLARE_NON_COPYABLE(ParameterFollower)
};
