/*
 * Ties a juce::Slider to a RangedAudioParameter. Slider moves are written to the parameter in its
 * 0-to-1 form, bracketed by change gestures. Values the parameter holds come back through a
 * ParameterFollower, which calls show. The slider also takes the parameter's own text conversion,
 * default and range mapping, so typed text and double-click reset behave as the parameter defines
 * them.
 */
#include "ui/rack/KnobAttachment.h"

namespace rack
{
namespace
{
// The parameter's own mapping and snapping, widened to the slider's doubles.
juce::NormalisableRange<double> knobRange(juce::NormalisableRange<float> range)
{
    // Each lambda keeps its own mutable copy of the float range and first sets start and end from
    // its arguments, so the mapping follows whatever bounds the double range passes in.
    auto from0to1 = [range](double start, double end, double normalised) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.convertFrom0to1(static_cast<float>(normalised)));
    };
    auto to0to1 = [range](double start, double end, double value) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.convertTo0to1(static_cast<float>(value)));
    };
    auto snap = [range](double start, double end, double value) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.snapToLegalValue(static_cast<float>(value)));
    };
    juce::NormalisableRange<double> widened { range.start, range.end, std::move(from0to1), std::move(to0to1), std::move(snap) };
    // The lambda constructor takes no interval or skew, so they are copied across afterwards.
    widened.interval = range.interval;
    widened.skew = range.skew;
    widened.symmetricSkew = range.symmetricSkew;
    return widened;
}
} // namespace

KnobAttachment::KnobAttachment(juce::RangedAudioParameter& p, juce::Slider& s, juce::UndoManager* um)
    : parameter(p), slider(s), undoManager(um), follower(p, [this](float value) { show(value); })
{
    slider.valueFromTextFunction
        = [&p](const juce::String& text) { return static_cast<double>(p.convertFrom0to1(p.getValueForText(text))); };
    slider.textFromValueFunction = [&p](double value) { return p.getText(p.convertTo0to1(static_cast<float>(value)), 0); };
    // The double-click value is the parameter's default, turned from its 0-to-1 form into the
    // slider's scale.
    slider.setDoubleClickReturnValue(true, p.convertFrom0to1(p.getDefaultValue()));
    slider.setNormalisableRange(knobRange(p.getNormalisableRange()));

    // The held value reaches the slider before the listener is added, and valueChanged is called
    // directly. The first display is therefore never written back to the parameter.
    follower.showHeldValue();
    slider.valueChanged();
    slider.addListener(this);
}

KnobAttachment::~KnobAttachment()
{
    slider.removeListener(this);
}

void KnobAttachment::show(float value)
{
    // With synchronous notification, sliderValueChanged runs inside setValue and sees the flag
    // set; the setter restores the old flag on return.
    const juce::ScopedValueSetter<bool> following(followingParameter, true);
    slider.setValue(value, juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged(juce::Slider*)
{
    if (followingParameter)
        return;
    const float normalised = parameter.convertTo0to1(static_cast<float>(slider.getValue()));
    // An unchanged value is not sent, so the host hears nothing for a move that changes nothing.
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost(normalised);
}

void KnobAttachment::sliderDragStarted(juce::Slider*)
{
    // A new transaction begins at each drag, so whatever the manager records during the drag does
    // not merge with earlier steps.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void KnobAttachment::sliderDragEnded(juce::Slider*)
{
    parameter.endChangeGesture();
}
} // namespace rack
