#pragma once

#include <juce_graphics/juce_graphics.h>

namespace rack
{
constexpr int cableColourCount = 7;

// The cable palette: cableColourCount opaque colours, the index taken modulo
// that count (negative indices wrap into the palette as well).
juce::Colour cableColour(int index);
} // namespace rack
