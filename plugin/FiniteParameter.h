#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace lw
{
// Where a JUCE parameter class keeps its denormalised value.
std::atomic<float>& storedValueOf(juce::AudioParameterFloat& parameter);
std::atomic<float>& storedValueOf(juce::AudioParameterChoice& parameter);

// A host parameter that stores only finite values: hosts pass NaN and
// infinities through (JUCE's VST3 wrapper clamps with jlimit, which keeps
// NaN), and anything set that is not a number takes the parameter's default.
// Otherwise it stores exactly as Base does.
template <typename Base>
class FiniteParameter : public Base
{
public:
    using Base::Base;

private:
    void setValue(float newValue) override
    {
        const juce::AudioProcessorParameter& asParameter = *this;
        const float normalised = std::isfinite(newValue) ? newValue : asParameter.getDefaultValue();
        storedValueOf(*this) = this->convertFrom0to1(normalised);
        if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
            this->valueChanged(this->getIndex());
        else
            this->valueChanged(this->get());
    }
};
} // namespace lw
