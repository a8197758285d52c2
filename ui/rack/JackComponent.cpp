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

void JackComponent::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float r = std::max(w - 3.0f, 0.0f) / 2.0f;
    const float cx = r + 1.5f;
    const float cy = std::max(h - 3.0f, 0.0f) / 2.0f + 1.5f;

    const int highlight = host.dragHighlightFor(*this);
    if (highlight > 0)
    {
        const bool hoveredTarget = highlight == 2;
        g.setColour(hoveredTarget ? theme::amber.withAlpha(0.9f) : theme::blue.withAlpha(0.45f));
        g.drawEllipse(2.0f, 2.0f, std::max(w - 4.0f, 0.0f), std::max(h - 4.0f, 0.0f), hoveredTarget ? 2.5f : 1.5f);
    }

    const float body = 1.7f * r;
    const juce::Rectangle<float> bodyArea(cx - body / 2.0f, cy - body / 2.0f, body, body);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xffcfe3ffu), bodyArea.getTopLeft(), theme::text.darker(0.7f), bodyArea.getBottomRight(), false));
    g.fillEllipse(bodyArea);
    g.setColour(hovered ? theme::blue : theme::dark.withAlpha(static_cast<juce::uint8>(0xcc)));
    g.drawEllipse(bodyArea, 1.0f);

    const float hole = 0.95f * r;
    const juce::Rectangle<float> holeArea(cx - hole / 2.0f, cy - hole / 2.0f, hole, hole);
    g.setColour(juce::Colour(0xff02060fu));
    g.fillEllipse(holeArea);

    const auto cable = host.cableColourFor(*this);
    if (cable.getAlpha() != 0)
    {
        const float ring = std::max(hole - 2.0f, 0.0f);
        g.setColour(cable);
        g.drawEllipse(holeArea.withSizeKeepingCentre(ring, ring), 1.6f);
    }
}
} // namespace rack
