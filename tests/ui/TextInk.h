#pragma once

// Where text of one colour was painted in a picture, to tell by its width
// which face drew it.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace lwtest
{
// The columns of `area` that hold a pixel within `tolerance` of `colour` in
// each channel; empty when there is none.
inline juce::Range<int> inkColumns(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection(image.getBounds());
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto p = pixels.getPixelColour(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance && std::abs(p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(p.getBlue() - colour.getBlue()) <= tolerance)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int>(first, last + 1);
}
} // namespace lwtest

namespace lwtest
{
// How wide the ink of `text` in `font` is when drawn in `colour` on `background`:
// what the same text drawn by a widget should measure.
inline int inkWidthOf(const juce::Font& font, const juce::String& text, juce::Colour colour, juce::Colour background)
{
    const int width = juce::roundToInt(font.getStringWidthFloat(text)) + 20;
    const int height = juce::roundToInt(font.getHeight()) + 10;
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        g.fillAll(background);
        g.setColour(colour);
        g.setFont(font);
        g.drawSingleLineText(text, 10, juce::roundToInt(font.getAscent()) + 5);
    }
    return inkColumns(image, image.getBounds(), colour).getLength();
}
} // namespace lwtest
