#pragma once

#include "ui/ParameterFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Binds a combo box to a choice parameter as
// juce::ComboBoxParameterAttachment does, item i standing for the choice i,
// but the box shows the choice the parameter holds (see ParameterFollower).
class ChoiceBoxAttachment : private juce::ComboBox::Listener
{
public:
    ChoiceBoxAttachment(juce::RangedAudioParameter& parameter, juce::ComboBox& box, juce::UndoManager* undoManager = nullptr);
    ~ChoiceBoxAttachment() override;

private:
    void show(float choice);
    void comboBoxChanged(juce::ComboBox*) override;

    juce::RangedAudioParameter& parameter;
    juce::ComboBox& box;
    juce::UndoManager* undoManager;
    ParameterFollower follower;
    // Set while the box follows the parameter, so it does not write it back.
    bool followingParameter = false;

    JUCE_DECLARE_NON_COPYABLE(ChoiceBoxAttachment)
};
