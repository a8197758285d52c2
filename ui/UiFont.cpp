#include "ui/UiFont.h"

#include "ui/GlyphFallbackTypeface.h"

#include <array>
#include <mutex>

namespace
{
// Draws the characters the product's face lacks ("▾" in Lato); on every Debian.
const char* const fallbackFamily = "DejaVu Sans";

juce::String resolveFamily()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* wanted : { "Avenir Next", "Lato" })
        if (installed.contains(wanted))
            return wanted;
    return juce::Font::getDefaultSansSerifFontName();
}

juce::Typeface::Ptr systemFace(const juce::String& family, int styleFlags)
{
    return juce::Font::getDefaultTypefaceForFont(juce::Font(family, 10.0f, styleFlags));
}

juce::Typeface::Ptr makeFace(int styleFlags)
{
    auto primary = systemFace(uiFontFamily(), styleFlags);
    if (!juce::Font::findAllTypefaceNames().contains(fallbackFamily))
        return primary;
    return new GlyphFallbackTypeface(primary, systemFace(fallbackFamily, styleFlags));
}

// One face per bold/italic combination, made on first use.
juce::Typeface::Ptr faceFor(int styleFlags)
{
    static std::mutex mutex;
    static std::array<juce::Typeface::Ptr, 4> faces;
    const int index = styleFlags & (juce::Font::bold | juce::Font::italic);
    const std::scoped_lock scope(mutex);
    if (faces[static_cast<size_t>(index)] == nullptr)
        faces[static_cast<size_t>(index)] = makeFace(index);
    return faces[static_cast<size_t>(index)];
}
} // namespace

const juce::String& uiFontFamily()
{
    static const juce::String family = resolveFamily();
    return family;
}

juce::Font uiFont(float height, int styleFlags)
{
    // A font made from the face keeps it through height and scale changes, so
    // labels, buttons and menus all draw through the fallback.
    juce::Font font(faceFor(styleFlags));
    font.setHeight(height);
    font.setUnderline((styleFlags & juce::Font::underlined) != 0);
    return font;
}
