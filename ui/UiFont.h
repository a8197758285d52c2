#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's one typeface: "Avenir Next" where installed, else Lato, else
// the default sans. Resolved once; styleFlags are juce::Font's (0 plain, 1 bold, 2 italic).
juce::Font uiFont(float height, int styleFlags = juce::Font::plain);
const juce::String& uiFontFamily();
