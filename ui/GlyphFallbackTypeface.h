#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

// A typeface that draws every character its primary face has from that face
// and takes the ones it lacks (outline and advance) from a fallback face.
// JUCE 7 has no per-glyph fallback of its own: a missing character would draw
// the primary face's missing-glyph box.
class GlyphFallbackTypeface : public juce::Typeface
{
public:
    GlyphFallbackTypeface(juce::Typeface::Ptr primary, juce::Typeface::Ptr fallback);

    // True when the face draws its missing-glyph shape for this character.
    static bool lacksCharacter(juce::Typeface& face, juce::juce_wchar character);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    // Fallback glyph numbers are moved above every Unicode value, so they
    // never meet a primary glyph number in JUCE's glyph caches.
    static constexpr int fallbackGlyphOffset = 0x200000;

    bool primaryLacks(juce::juce_wchar character);
    std::pair<juce::Typeface*, int> faceOfGlyph(int glyphNumber);
    void appendRun(bool fromFallback, const juce::String& run, juce::Array<int>& glyphs, juce::Array<float>& xOffsets);

    juce::Typeface::Ptr primary, fallback;
    // Which face draws each character of the basic plane, found on first use:
    // 0 not yet known, 1 the primary, 2 the fallback. Rarer characters are
    // looked up each time.
    std::array<std::atomic<std::uint8_t>, 0x10000> basicPlane {};
};
