#pragma once

#include <juce_core/juce_core.h>

namespace lw
{
// The id of the host macro parameter `number` (counted from 1), to which the
// processor publishes and the macro module's knobs attach.
inline juce::String macroParameterId(int number)
{
    return "makro" + juce::String(number);
}
} // namespace lw
