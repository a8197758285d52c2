/*
 * Caches the resting cables in an image sized to physical pixels and paints from it. invalidate
 * forces a redraw at the next paint. holdThroughMove lets paint show the stale image moved
 * instead, until redrawWhenShown or invalidate ends the hold.
 */
#include "ui/rack/CableLayer.h"

#include <algorithm>

namespace rack
{
void CableLayer::paint(juce::Graphics& g, int width, int height, const juce::RectangleList<int>& clip,
                       const std::function<void(juce::Graphics&)>& drawCables)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image size is in physical pixels and at least 1 by 1: at scale 2, a 300 x 200 area needs
    // a 600 x 400 image.
    const juce::Rectangle<int> pixels(std::max(1, juce::roundToInt(static_cast<float>(width) * pixelScale)),
                                      std::max(1, juce::roundToInt(static_cast<float>(height) * pixelScale)));
    // A held move applies only while the image is invalid and its pixel size still fits. The image
    // is scaled back to logical units, then moved, and no cables are stroked.
    if (held && ! valid && image.getBounds() == pixels)
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(clip);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / pixelScale).followedBy(heldMove));
        resampled = true;
        return;
    }
    if (! valid || image.getBounds() != pixels)
        draw(pixels, pixelScale, clip, drawCables);
    // A freshly drawn or still valid image ends any hold.
    held = false;
    resampled = false;
    // At scale 1 the image maps pixel for pixel, so no transform is needed.
    if (pixelScale == 1.0f)
        g.drawImageAt(image, 0, 0);
    else
        g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / pixelScale));
}

void CableLayer::draw(juce::Rectangle<int> pixels, float pixelScale, const juce::RectangleList<int>& clip,
                      const std::function<void(juce::Graphics&)>& drawCables)
{
    if (image.isNull() || image.getBounds() != pixels)
        image = juce::Image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
    else
        image.clear(image.getBounds());

    juce::Graphics g(image);
    // With this scale, drawCables works in logical coordinates while still filling every physical
    // pixel.
    g.addTransform(juce::AffineTransform::scale(pixelScale));
    g.reduceClipRegion(clip);
    drawCables(g);
    valid = true;
}

void CableLayer::invalidate()
{
    valid = false;
    held = false;
}

void CableLayer::holdThroughMove(const juce::AffineTransform& move)
{
    if (image.isNull())
        return;
    // Moves compose while a hold is pending or its moved image has already been shown; otherwise
    // the hold starts from this move alone.
    heldMove = resampled || held ? heldMove.followedBy(move) : move;
    held = true;
}

void CableLayer::redrawWhenShown()
{
    held = false;
    resampled = false;
}
} // namespace rack
