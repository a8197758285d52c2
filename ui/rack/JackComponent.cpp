/*
 * Draws one jack as a shaded plug body with a dark hole and passes its mouse gestures to the
 * PatchHost, which keeps all cable state. Each paint asks the host for a drag highlight level and
 * a cable colour. The body and hole are skipped when a panel has cached them, unless a drop ring
 * must be covered again.
 */
#include "ui/rack/JackComponent.h"

#include "ui/rack/PatchHost.h"
#include "ui/Theme.h"

namespace rack
{
JackComponent::JackComponent(PatchHost& patchHost, int owner, bool output, int portIndex)
    : moduleId(owner), isOutput(output), port(portIndex), host(patchHost)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void JackComponent::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void JackComponent::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// The right button clears at once and starts no drag, so its drag and release
// are not forwarded either.
void JackComponent::mouseDown(const juce::MouseEvent& e)
{
    // A right press goes to jackCleared; any other press goes to jackPressed, and the drag and
    // release that follow are forwarded to the host.
    if (e.mods.isRightButtonDown())
        host.jackCleared(*this);
    else
        host.jackPressed(*this, e);
}

void JackComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        host.jackDragged(e);
}

void JackComponent::mouseUp(const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        host.jackReleased(e);
}

void JackComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    host.jackCleared(*this);
}

namespace
{
struct JackGeometry
{
    float w, h, r, cx, cy;
    juce::Rectangle<float> body, hole;
};

JackGeometry geometryOf(const juce::Component& jack)
{
    JackGeometry j {};
    j.w = static_cast<float>(jack.getWidth());
    j.h = static_cast<float>(jack.getHeight());
    // A 20 x 20 jack gives r = 8.5 and centre (10, 10), a body 14.45 across and a hole about 8.08
    // across. Sizes under 3 give r = 0.
    j.r = std::max(j.w - 3.0f, 0.0f) / 2.0f;
    j.cx = j.r + 1.5f;
    j.cy = std::max(j.h - 3.0f, 0.0f) / 2.0f + 1.5f;
    const float body = 1.7f * j.r;
    j.body = { j.cx - body / 2.0f, j.cy - body / 2.0f, body, body };
    const float hole = 0.95f * j.r;
    j.hole = { j.cx - hole / 2.0f, j.cy - hole / 2.0f, hole, hole };
    return j;
}

const juce::Colour restingOutline = theme::dark.withAlpha(static_cast<juce::uint8>(0xcc));
} // namespace

void JackComponent::paintStillParts(juce::Graphics& g) const
{
    const auto j = geometryOf(*this);
    // The body is shaded pale at its top left, darkening towards its bottom right.
    g.setGradientFill(juce::ColourGradient(theme::pale, j.body.getTopLeft(), theme::text.darker(0.7f), j.body.getBottomRight(), false));
    g.fillEllipse(j.body);
    g.setColour(restingOutline);
    g.drawEllipse(j.body, 1.0f);
    g.setColour(theme::hole);
    g.fillEllipse(j.hole);
}

void JackComponent::paint(juce::Graphics& g)
{
    const auto j = geometryOf(*this);
    const int highlight = host.dragHighlightFor(*this);
    // Any positive level draws a drop ring inside a 2 px margin. Level 2 draws the thicker amber
    // ring and any other positive level a faint blue one.
    if (highlight > 0)
    {
        const bool hoveredTarget = highlight == 2;
        g.setColour(hoveredTarget ? theme::amber.withAlpha(0.9f) : theme::blue.withAlpha(0.45f));
        g.drawEllipse(2.0f, 2.0f, std::max(j.w - 4.0f, 0.0f), std::max(j.h - 4.0f, 0.0f), hoveredTarget ? 2.5f : 1.5f);
    }

    // The body lies over the drop-target ring, so it comes again over a ring
    // drawn on a cached body.
    if (! stillPartsCached || highlight > 0)
        paintStillParts(g);
    if (hovered)
    {
        g.setColour(theme::blue);
        g.drawEllipse(j.body, 1.0f);
    }

    const auto cable = host.cableColourFor(*this);
    // A fully transparent colour shows no cable ring; otherwise the ring sits just inside the
    // hole, 2 px narrower than it.
    if (cable.getAlpha() != 0)
    {
        const float ring = std::max(j.hole.getWidth() - 2.0f, 0.0f);
        g.setColour(cable);
        g.drawEllipse(j.hole.withSizeKeepingCentre(ring, ring), 1.6f);
    }
}
} // namespace rack
