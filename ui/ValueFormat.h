#pragma once

#include "engine/ModuleSpec.h"

#include <juce_core/juce_core.h>

#include <optional>

// The German display text of a parameter value, chosen by the spec's unit.
juce::String formatValue(const lw::ParamSpec& spec, float value);

// "+" for values above 0, else nothing (negative numbers carry their own sign).
juce::String signPrefix(float value);

// Reads what formatValue writes (and plain numbers) back into a value in the
// parameter's own scale; nothing when the text cannot be read or is not finite.
std::optional<float> valueFromText(const lw::ParamSpec& spec, const juce::String& text);
