#pragma once

#include <juce_graphics/juce_graphics.h>

namespace rack
{
// The cable palette: seven opaque colours, the index taken modulo 7 (negative
// indices wrap into the palette as well).
juce::Colour cableColour(int index);
} // namespace rack
