#pragma once

#include "engine/PatchData.h"

#include <juce_graphics/juce_graphics.h>

namespace rack
{
using lw::cableColourCount;

// The cable palette: cableColourCount opaque colours, the index taken modulo
// that count (negative indices wrap into the palette as well).
juce::Colour cableColour(int index);
} // namespace rack
