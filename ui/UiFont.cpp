#include "ui/UiFont.h"

#include "ui/GlyphFallbackTypeface.h"

#include <array>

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

// The fallback family names its styles its own way ("Book", "Oblique"): take
// the shortest style name that is bold and italic as asked, which passes over
// condensed and light cuts.
juce::Typeface::Ptr fallbackFace(int styleFlags)
{
    juce::String best;
    for (const auto& style : juce::Font::findAllTypefaceStyles(fallbackFamily))
    {
        const juce::Font candidate(fallbackFamily, style, 10.0f);
        const bool matches = candidate.isBold() == ((styleFlags & juce::Font::bold) != 0)
                             && candidate.isItalic() == ((styleFlags & juce::Font::italic) != 0);
        if (matches && (best.isEmpty() || style.length() < best.length()))
            best = style;
    }
    if (best.isEmpty())
        return systemFace(fallbackFamily, styleFlags);
    return juce::Font::getDefaultTypefaceForFont(juce::Font(fallbackFamily, best, 10.0f));
}

juce::Typeface::Ptr makeFace(int styleFlags)
{
    auto primary = systemFace(uiFontFamily(), styleFlags);
    if (! juce::Font::findAllTypefaceNames().contains(fallbackFamily))
        return primary;
    return new GlyphFallbackTypeface(primary, fallbackFace(styleFlags));
}

// One face per bold/italic combination, made on first use. Released with
// JUCE's other shared font objects when JUCE shuts down (and made again if it
// starts once more), never at program exit, when the leak checks have run.
class UiFaces : private juce::DeletedAtShutdown
{
public:
    ~UiFaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr faceFor(int styleFlags)
    {
        const auto index = static_cast<size_t>(styleFlags & (juce::Font::bold | juce::Font::italic));
        const juce::ScopedLock scope(lock);
        if (faces[index] == nullptr)
            faces[index] = makeFace(static_cast<int>(index));
        return faces[index];
    }

    JUCE_DECLARE_SINGLETON(UiFaces, false)

private:
    juce::CriticalSection lock;
    std::array<juce::Typeface::Ptr, 4> faces;
};

JUCE_IMPLEMENT_SINGLETON(UiFaces)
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
    juce::Font font(UiFaces::getInstance()->faceFor(styleFlags));
    font.setHeight(height);
    font.setUnderline((styleFlags & juce::Font::underlined) != 0);
    return font;
}
