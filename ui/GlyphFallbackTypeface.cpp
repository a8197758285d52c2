#include "ui/GlyphFallbackTypeface.h"

namespace
{
// A noncharacter: no font maps it, so it shows the face's missing glyph.
constexpr juce::juce_wchar surelyMissing = 0xffff;

struct GlyphShape
{
    juce::Path outline;
    float advance = 0.0f;
    bool operator==(const GlyphShape& other) const { return outline == other.outline && advance == other.advance; }
};

GlyphShape shapeOf(juce::Typeface& face, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(juce::String::charToString(character), glyphs, offsets);
    GlyphShape shape;
    if (glyphs.isEmpty() || offsets.size() < 2)
        return shape;
    face.getOutlineForGlyph(glyphs.getFirst(), shape.outline);
    shape.advance = offsets[1];
    return shape;
}
} // namespace

GlyphFallbackTypeface::GlyphFallbackTypeface(juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr fallbackFace)
    // The style gets a mark of its own: JUCE caches laid-out text by family,
    // style and height, and the plain face's layouts must never stand in for
    // these. Words such as "Bold" and "Italic" stay, so fonts still report them.
    : juce::Typeface(primaryFace->getName(), primaryFace->getStyle() + " +" + fallbackFace->getName()), primary(std::move(primaryFace)),
      fallback(std::move(fallbackFace))
{
}

bool GlyphFallbackTypeface::lacksCharacter(juce::Typeface& face, juce::juce_wchar character)
{
    if (character == surelyMissing)
        return true;
    return shapeOf(face, character) == shapeOf(face, surelyMissing);
}

bool GlyphFallbackTypeface::primaryLacks(juce::juce_wchar character)
{
    auto lookUp = [&] { return lacksCharacter(*primary, character) && ! lacksCharacter(*fallback, character); };
    if (static_cast<size_t>(character) >= basicPlane.size())
        return lookUp();
    auto& known = basicPlane[static_cast<size_t>(character)];
    if (const auto face = known.load(std::memory_order_relaxed); face != 0)
        return face == 2;
    const bool lacks = lookUp();
    known.store(lacks ? 2 : 1, std::memory_order_relaxed);
    return lacks;
}

float GlyphFallbackTypeface::getAscent() const
{
    return primary->getAscent();
}

float GlyphFallbackTypeface::getDescent() const
{
    return primary->getDescent();
}

float GlyphFallbackTypeface::getHeightToPointsFactor() const
{
    return primary->getHeightToPointsFactor();
}

bool GlyphFallbackTypeface::isHinted() const
{
    return primary->isHinted();
}

float GlyphFallbackTypeface::getStringWidth(const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.getLast();
}

void GlyphFallbackTypeface::appendRun(bool fromFallback, const juce::String& run, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    juce::Array<int> runGlyphs;
    juce::Array<float> runOffsets;
    (fromFallback ? fallback : primary)->getGlyphPositions(run, runGlyphs, runOffsets);
    const int glyphOffset = fromFallback ? fallbackGlyphOffset : 0;
    const float start = xOffsets.getLast();
    for (int i = 0; i < runGlyphs.size(); ++i)
    {
        glyphs.add(runGlyphs[i] + glyphOffset);
        xOffsets.add(start + runOffsets[i + 1]);
    }
}

// Splits the text into runs that one face draws, so the primary face keeps its
// kerning inside each run.
void GlyphFallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    xOffsets.add(0.0f);
    auto runStart = text.getCharPointer();
    bool runFromFallback = false;
    for (auto p = runStart; ! p.isEmpty();)
    {
        const auto here = p;
        const bool fromFallback = primaryLacks(p.getAndAdvance());
        if (fromFallback != runFromFallback && here != runStart)
        {
            appendRun(runFromFallback, juce::String(runStart, here), glyphs, xOffsets);
            runStart = here;
        }
        runFromFallback = fromFallback;
    }
    if (! runStart.isEmpty())
        appendRun(runFromFallback, runStart == text.getCharPointer() ? text : juce::String(runStart), glyphs, xOffsets);
}

// JUCE's FreeType faces number their glyphs by character, and callers may ask
// for a character's outline by its code: a code the primary lacks gets the
// fallback's glyph too.
std::pair<juce::Typeface*, int> GlyphFallbackTypeface::faceOfGlyph(int glyphNumber)
{
    if (glyphNumber >= fallbackGlyphOffset)
        return { fallback.get(), glyphNumber - fallbackGlyphOffset };
    if (glyphNumber > 0 && primaryLacks(static_cast<juce::juce_wchar>(glyphNumber)))
        return { fallback.get(), glyphNumber };
    return { primary.get(), glyphNumber };
}

bool GlyphFallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    const auto [face, glyph] = faceOfGlyph(glyphNumber);
    return face->getOutlineForGlyph(glyph, path);
}

juce::EdgeTable* GlyphFallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const auto [face, glyph] = faceOfGlyph(glyphNumber);
    return face->getEdgeTableForGlyph(glyph, transform, fontHeight);
}
