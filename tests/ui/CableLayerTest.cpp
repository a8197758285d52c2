// The cached cable layer: drawn once and shown again until something moves,
// drawn anew at a new size, shown moved after a zoom step until it may be
// drawn anew, and always inside its clip.
#include "tests/ui/UiTestKit.h"

#include "ui/rack/CableLayer.h"

namespace
{
const juce::Colour ink { 0xffff7a2au };

// A layer painted into pictures of a given size, counting how often it draws.
struct LayerOnPicture
{
    rack::CableLayer layer;
    int draws = 0;
    juce::Rectangle<int> dot { 10, 10, 4, 4 };

    juce::Image paint(int width = 60, int height = 40, juce::RectangleList<int> clip = {})
    {
        if (clip.isEmpty())
            clip.add({ 0, 0, width, height });
        juce::Image picture(juce::Image::ARGB, width, height, true);
        juce::Graphics g(picture);
        layer.paint(g, width, height, clip,
                    [this](juce::Graphics& onLayer)
                    {
                        ++draws;
                        onLayer.setColour(ink);
                        onLayer.fillRect(dot);
                    });
        return picture;
    }
};

juce::Rectangle<int> inkIn(const juce::Image& picture)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt(x, y) == ink)
            {
                const juce::Rectangle<int> pixel { x, y, 1, 1 };
                area = area.isEmpty() ? pixel : area.getUnion(pixel);
            }
    return area;
}

TEST(CableLayer, DrawsOnceUntilSomethingChanges)
{
    LayerOnPicture f;
    EXPECT_EQ(inkIn(f.paint()), f.dot);
    EXPECT_EQ(inkIn(f.paint()), f.dot);
    EXPECT_EQ(f.draws, 1) << "a second paint copies the image";

    f.dot = { 20, 5, 3, 3 };
    f.layer.invalidate();
    EXPECT_EQ(inkIn(f.paint()), f.dot);
    EXPECT_EQ(f.draws, 2);

    EXPECT_EQ(inkIn(f.paint(80, 40)), f.dot) << "a new size";
    EXPECT_EQ(f.draws, 3);
    f.paint(80, 40);
    EXPECT_EQ(f.draws, 3);
}

TEST(CableLayer, DrawsOnlyInsideItsClip)
{
    LayerOnPicture f;
    f.dot = { 0, 0, 60, 40 };
    juce::RectangleList<int> clip;
    clip.add({ 5, 5, 10, 10 });
    clip.add({ 40, 20, 5, 5 });
    const auto picture = f.paint(60, 40, clip);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(picture.getPixelAt(x, y) == ink, clip.containsPoint(juce::Point<int>(x, y))) << x << ", " << y;
}

TEST(CableLayer, AHeldLayerShowsItsOldImageMovedUntilItMayRedraw)
{
    LayerOnPicture f;
    f.layer.holdThroughMove(juce::AffineTransform::translation(5.0f, 0.0f));
    f.paint();
    EXPECT_FALSE(f.layer.isResampled()) << "nothing to hold before the first drawing";
    EXPECT_EQ(f.draws, 1);

    // A zoom step, then another before the next tick: the moves add up.
    f.layer.invalidate();
    f.layer.holdThroughMove(juce::AffineTransform::translation(5.0f, 0.0f));
    EXPECT_EQ(inkIn(f.paint()), f.dot.translated(5, 0));
    EXPECT_TRUE(f.layer.isResampled());
    f.layer.invalidate();
    f.layer.holdThroughMove(juce::AffineTransform::translation(0.0f, 7.0f));
    EXPECT_EQ(inkIn(f.paint()), f.dot.translated(5, 7));
    EXPECT_EQ(f.draws, 1);

    f.layer.redrawWhenShown();
    EXPECT_FALSE(f.layer.isResampled());
    EXPECT_EQ(inkIn(f.paint()), f.dot);
    EXPECT_EQ(f.draws, 2);
    EXPECT_FALSE(f.layer.isResampled());

    // Held, but the area has a new size: the old image no longer fits.
    f.layer.invalidate();
    f.layer.holdThroughMove(juce::AffineTransform::translation(5.0f, 0.0f));
    EXPECT_EQ(inkIn(f.paint(80, 40)), f.dot);
    EXPECT_EQ(f.draws, 3);
}
} // namespace
