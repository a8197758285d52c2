/*
 * Keeps a combo box and a choice parameter in step in both directions. The follower passes the
 * parameter's value to show, which selects the matching item without writing it back. A selection
 * in the box is written to the parameter as one gesture, starting a new undo transaction when an
 * undo manager is given.
 */
#include "ui/ChoiceBoxAttachment.h"

ChoiceBoxAttachment::ChoiceBoxAttachment(juce::RangedAudioParameter& p, juce::ComboBox& b, juce::UndoManager* um)
    : parameter(p), box(b), undoManager(um), follower(p, [this](float choice) { show(choice); })
{
    follower.showHeldValue();
    box.addListener(this);
}

ChoiceBoxAttachment::~ChoiceBoxAttachment()
{
    box.removeListener(this);
}

void ChoiceBoxAttachment::show(float choice)
{
    // With 5 items, a normalised 0.5 gives roundToInt(0.5 × 4) = 2, the third item.
    const int index = juce::roundToInt(parameter.convertTo0to1(choice) * static_cast<float>(box.getNumItems() - 1));
    if (index == box.getSelectedItemIndex())
        return;
    // The flag stays set through the synchronous notification, so comboBoxChanged ignores it.
    const juce::ScopedValueSetter<bool> following(followingParameter, true);
    box.setSelectedItemIndex(index, juce::sendNotificationSync);
}

void ChoiceBoxAttachment::comboBoxChanged(juce::ComboBox*)
{
    if (followingParameter)
        return;
    const int items = box.getNumItems();
    // This is the inverse mapping: item 2 of 5 gives 0.5. With one item or none, 0 is written.
    const float normalised = items > 1 ? static_cast<float>(box.getSelectedItemIndex()) / static_cast<float>(items - 1) : 0.0f;
    if (parameter.getValue() == normalised)
        return;
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}
