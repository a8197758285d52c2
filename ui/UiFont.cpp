#include "ui/UiFont.h"

namespace
{
juce::String resolveFamily()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* wanted : { "Avenir Next", "Lato" })
        if (installed.contains(wanted))
            return wanted;
    return juce::Font::getDefaultSansSerifFontName();
}
} // namespace

const juce::String& uiFontFamily()
{
    static const juce::String family = resolveFamily();
    return family;
}

juce::Font uiFont(float height, int styleFlags)
{
    return juce::Font(uiFontFamily(), height, styleFlags);
}
