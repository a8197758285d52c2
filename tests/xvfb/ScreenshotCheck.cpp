// Reads a window captured by xwd, saves it as PNG for a person to look at and
// checks that it shows the product's editor: at least 1100 x 700, a painted
// header (accent bar, word mark) and the on-screen keyboard. Prints where to
// click to play middle C, in window coordinates: "click X Y".
//
//   screenshot_check shot.xwd picture.png

#include "tests/kit/ConsoleChecks.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
using lwtest::check;

// The XWD dump format: a header of big-endian 32-bit fields, the window name,
// a colour map, then the pixels row by row (X11's XWDFile.h).
juce::Image readXwd(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData(bytes) || bytes.getSize() < 100)
        return {};
    const auto* data = static_cast<const juce::uint8*>(bytes.getData());
    auto field = [data](int index) { return juce::ByteOrder::bigEndianInt(data + 4 * index); };
    const auto headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const auto bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const auto redMask = field(14), greenMask = field(15), blueMask = field(16);
    const size_t pixelsAt = headerSize + 12u * colours;
    if (bitsPerPixel != 32 || width == 0 || height == 0 || width > 10000 || height > 10000
        || pixelsAt + static_cast<size_t>(bytesPerLine) * height > bytes.getSize())
        return {};

    auto channel = [](juce::uint32 pixel, juce::uint32 mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return static_cast<juce::uint8>((pixel >> shift) & 0xffu);
    };
    juce::Image image(juce::Image::RGB, static_cast<int>(width), static_cast<int>(height), false);
    for (juce::uint32 y = 0; y < height; ++y)
        for (juce::uint32 x = 0; x < width; ++x)
        {
            const auto* p = data + pixelsAt + static_cast<size_t>(y) * bytesPerLine + 4u * x;
            const auto pixel = byteOrder == 0 ? juce::ByteOrder::littleEndianInt(p) : juce::ByteOrder::bigEndianInt(p);
            image.setPixelAt(static_cast<int>(x), static_cast<int>(y),
                             juce::Colour(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)));
        }
    return image;
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

int countInRow(const juce::Image& image, int y, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

int countIn(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return n;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: screenshot_check shot.xwd picture.png\n");
        return 2;
    }
    const auto image = readXwd(juce::File { juce::CharPointer_UTF8(argv[1]) });
    check(image.isValid(), "an XWD picture of 32 bits per pixel");
    if (! image.isValid())
        return 1;
    const juce::File png { juce::CharPointer_UTF8(argv[2]) };
    png.deleteFile();
    if (juce::FileOutputStream out(png); out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);

    const int w = image.getWidth();
    const int h = image.getHeight();
    std::printf("window %d x %d\n", w, h);
    check(w >= 1100 && h >= 700, "the window is at least 1100 x 700");

    // The header's accent bar: amber at the left end, blue at the right, within the top 60 rows.
    const juce::Colour amber(0xffffcf3fu), blue(0xff2aa7ffu), whiteKey(0xfff4f8ffu);
    int accentY = -1;
    for (int y = 0; y < juce::jmin(60, h) && accentY < 0; ++y)
        if (countIn(image, { 0, y, 40, 1 }, amber, 40) > 20 && countIn(image, { w - 40, y, 40, 1 }, blue, 40) > 20)
            accentY = y;
    check(accentY >= 0, "the header's accent bar");
    const int editorTop = juce::jmax(accentY, 0);

    // The word mark: white and blue letters right of the badge.
    const juce::Rectangle<int> wordMark(122, editorTop + 12, 260, 48);
    check(countIn(image, wordMark, juce::Colours::white, 12) > 100, "the word mark's white letters");
    check(countIn(image, wordMark, blue, 12) > 100, "the word mark's blue letters");

    // The keyboard: a run of rows near the bottom mostly covered by white keys.
    int keyRows = 0, keyBottom = -1;
    for (int y = juce::jmax(0, h - 200); y < h; ++y)
        if (countInRow(image, y, whiteKey, 10) > w / 4)
        {
            ++keyRows;
            keyBottom = y;
        }
    check(keyRows >= 40, "the on-screen keyboard's white keys (" + juce::String(keyRows) + " rows)");

    // The rack between header and keyboard is painted, not an empty window.
    juce::SortedSet<juce::uint32> colours;
    for (int y = editorTop + 112; y < juce::jmin(h, editorTop + 112 + 300); y += 3)
        for (int x = 16; x < w - 16; x += 3)
            colours.add(image.getPixelAt(x, y).getARGB());
    check(colours.size() > 200, "a painted rack (" + juce::String(colours.size()) + " colours)");

    if (keyBottom >= 0)
    {
        // Middle C is white key 21 of the 43 from C1; low on the key, below the black keys.
        const float keyWidth = static_cast<float>(w - 32) / 43.0f;
        std::printf("click %d %d\n", juce::roundToInt(16.0f + 21.5f * keyWidth), keyBottom - 10);
    }
    return lwtest::consoleFailures == 0 ? 0 : 1;
}
