/*
 * Passes a parameter's value, converted into its own range, to a callback: changes made on the
 * message thread show at once, and changes from other threads are posted as an async update.
 */
#include "ui/ParameterFollower.h"

ParameterFollower::ParameterFollower(juce::RangedAudioParameter& p, std::function<void(float)> s) : parameter(p), show(std::move(s))
{
    parameter.addListener(this);
}

ParameterFollower::~ParameterFollower()
{
    parameter.removeListener(this);
    cancelPendingUpdate();
}

void ParameterFollower::showHeldValue()
{
    show(parameter.convertFrom0to1(parameter.getValue()));
}

void ParameterFollower::parameterValueChanged(int, float)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Drops any queued update so an older posted call does not show a value again.
        cancelPendingUpdate();
        showHeldValue();
    }
    else
        triggerAsyncUpdate();
}

void ParameterFollower::handleAsyncUpdate()
{
    showHeldValue();
}
