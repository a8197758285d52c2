#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rack
{
// A panel's still drawing kept as an image at the display resolution and
// sub-pixel position the panel is shown at, so that a repaint copies pixels
// instead of drawing paths, gradients and text again. The layer holds the
// panel's own still drawing and the still parts of its children (knob tracks
// and bodies, fader grooves, jack bodies, choice buttons at rest, display
// frames); the children then paint only what moves. It is drawn anew only when
// the panel's look, size, scale or pixel alignment changes: a scroll by whole
// pixels keeps it.
class PanelLayer
{
public:
    PanelLayer() = default;
    ~PanelLayer();

    // Paints the still drawing of `panel`: `paintStill` draws the panel's own
    // (in its coordinates), `look` sums up what that drawing shows beyond the
    // panel's size, look-and-feel and children.
    void paint(juce::Graphics& g, juce::Component& panel, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill);
    void release();

    // Drawing every panel anew in the frame of a zoom step takes several
    // frames' time. A held layer shows its old image resampled to a new scale
    // or pixel position instead, until `redrawWhenShown` lets it draw anew;
    // any other change of look draws it anew at once.
    void holdThroughRescale() { held = true; }
    void redrawWhenShown();
    // Whether the last paint showed the old image resampled, waiting to be drawn anew.
    bool isResampled() const { return resampled; }
    // What the last drawing of the image took.
    double drawMilliseconds() const { return drawMs; }

    // Off: panels paint everything on every repaint, as a reference to compare with.
    static bool enabled;
    // Memory held by every layer alive, and how many layers were drawn so far.
    static size_t totalBytes();
    static int timesDrawn();

private:
    juce::Image image;
    juce::uint64 drawnLook = 0;
    float drawnScale = 0.0f;
    juce::Point<float> drawnPhase;
    juce::Rectangle<int> drawnBounds;
    bool held = false;
    bool resampled = false;
    double drawMs = 0.0;

    void setImage(juce::Image newImage);
    void draw(juce::Graphics& g, juce::Component& panel, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill);
    void paintResampled(juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE(PanelLayer)
};
} // namespace rack
