#pragma once

#include "engine/ModuleSpec.h"

#include <juce_core/juce_core.h>

#include <optional>

// The German display text of a parameter value, chosen by the parameter's unit.
juce::String formatValue(const lw::ParamSpec& spec, float value);

// "+" for values above 0, else nothing (negative numbers carry their own sign).
juce::String signPrefix(float value);

// Reads what formatValue writes back into a value in the parameter's own
// scale, limited to its range; nothing when the text cannot be read or is not
// finite. A bare number counts in the unit the box shows for `shownValue`
// ("20" next to "10 ms" as 20 ms, "2" next to "1.20 kHz" as 2 kHz, "60" as
// "60 %", "-6" as "-6 dB", "-35" as "L 35"); a typed suffix wins. Suffixes
// ignore case; a decimal comma reads like a point.
std::optional<float> valueFromText(const lw::ParamSpec& spec, const juce::String& text, float shownValue);
