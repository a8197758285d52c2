/*
 * Draws whatever onPaint draws, over the rack, neither opaque nor taking any click.
 */
#include "ui/rack/CableOverlay.h"

namespace rack
{
CableOverlay::CableOverlay()
{
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

void CableOverlay::paint(juce::Graphics& g)
{
    if (onPaint)
        onPaint(g);
}
} // namespace rack
