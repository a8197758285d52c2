#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rack
{
// The resting cables drawn once into an image at the display resolution and
// reused until the rack says they changed: stroking them all costs a frame.
// The loose cable and the cables of a panel being dragged are drawn live on
// top of it by the rack.
class CableLayer
{
public:
    CableLayer() = default;

    // Paints the layer over an area of width x height; `drawCables` draws the
    // resting cables when the image must be drawn anew. Both go through `clip`.
    void paint(juce::Graphics& g, int width, int height, const juce::RectangleList<int>& clip,
               const std::function<void(juce::Graphics&)>& drawCables);
    // Cables, positions, zoom, scroll or size changed: drawn anew at the next paint.
    void invalidate();

    // After a zoom step the old image is shown moved and scaled by `move` (on
    // top of any move still held) until `redrawWhenShown`, so the step costs
    // no drawing in its own frame.
    void holdThroughMove(const juce::AffineTransform& move);
    void redrawWhenShown();
    // Whether the last paint showed the old image moved, waiting to be drawn anew.
    bool isResampled() const { return resampled; }

private:
    juce::Image image;
    bool valid = false;
    bool held = false;
    bool resampled = false;
    juce::AffineTransform heldMove;

    void draw(juce::Rectangle<int> pixels, float pixelScale, const juce::RectangleList<int>& clip,
              const std::function<void(juce::Graphics&)>& drawCables);

    JUCE_DECLARE_NON_COPYABLE(CableLayer)
};
} // namespace rack
