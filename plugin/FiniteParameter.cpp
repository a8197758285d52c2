#include "plugin/FiniteParameter.h"

namespace
{
// JUCE keeps a parameter's value private and its setValue too, so a subclass
// that must check a value first cannot store it. An explicit instantiation is
// the one place where access is not checked (C++17 [temp.explicit]/14): it
// hands out a pointer to the member, which the friend below returns.
template <typename Tag, typename Tag::Pointer member>
struct MemberPointer
{
    friend typename Tag::Pointer pointerTo(Tag) { return member; }
};

struct FloatValue
{
    using Pointer = std::atomic<float> juce::AudioParameterFloat::*;
    friend Pointer pointerTo(FloatValue);
};

struct ChoiceValue
{
    using Pointer = std::atomic<float> juce::AudioParameterChoice::*;
    friend Pointer pointerTo(ChoiceValue);
};

template struct MemberPointer<FloatValue, &juce::AudioParameterFloat::value>;
template struct MemberPointer<ChoiceValue, &juce::AudioParameterChoice::value>;
} // namespace

std::atomic<float>& lw::storedValueOf(juce::AudioParameterFloat& parameter)
{
    return parameter.*pointerTo(FloatValue {});
}

std::atomic<float>& lw::storedValueOf(juce::AudioParameterChoice& parameter)
{
    return parameter.*pointerTo(ChoiceValue {});
}
