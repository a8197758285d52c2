/*
 * Paints the rack background, a pair of hole-punched rails around each row and a faint band where
 * that row's panels sit, all scaled by `scale`. Clicks on the empty rack go through
 * `requestAddMenu`, which turns the click point into zoom-1 rack coordinates for `onAddMenu`.
 */
#include "ui/rack/RackContent.h"

#include "ui/rack/RackGeometry.h"

#include "ui/Theme.h"

#include <cmath>

namespace rack
{
namespace
{
constexpr auto rowPitch = static_cast<float>(geometry::rowPitch);
constexpr auto topMargin = static_cast<float>(geometry::topMargin);
constexpr auto panelHeight = static_cast<float>(geometry::panelHeight);
constexpr auto gridStep = static_cast<float>(geometry::gridStep);

void requestAddMenu(RackContent& content, const juce::MouseEvent& e)
{
    if (! content.onAddMenu)
        return;
    // Divides by the zoom and truncates, so x 300 at scale 1.5 becomes rack x 200.
    const juce::Point<int> rackPos(static_cast<int>(e.position.x / content.scale), static_cast<int>(e.position.y / content.scale));
    content.onAddMenu(rackPos, e.getScreenPosition());
}
} // namespace

void RackContent::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        requestAddMenu(*this, e);
}

void RackContent::mouseDoubleClick(const juce::MouseEvent& e)
{
    requestAddMenu(*this, e);
}

void RackContent::paint(juce::Graphics& g)
{
    // Rails and bands only ever lie on the plain background, so their
    // see-through colours are blended once here and filled opaque.
    const juce::Colour background(0xff040d20u);
    const auto railColour = background.overlaidWith(theme::rail.withAlpha(static_cast<juce::uint8>(0xE6)));
    const auto bandColour = background.overlaidWith(juce::Colour(0x08ffffffu));
    g.fillAll(background);
    const float s = scale;
    const float width = static_cast<float>(getWidth());
    const auto clip = g.getClipBounds().toFloat();
    // One row more than the height needs, e.g. height 800 at scale 1 gives ceil(800/392) + 1 = 4
    // rows.
    const int rows = static_cast<int>(std::ceil(static_cast<float>(getHeight()) / (rowPitch * s))) + 1;

    // The holes of one rail within the clip, as one path drawn on every rail:
    // one fill per rail instead of one per hole.
    const float holeStep = gridStep * s;
    // Starts one hole left of the clip, clamped at 0, so a hole cut by the clip's left edge is
    // still drawn.
    const int firstHole = juce::jmax(0, static_cast<int>(std::floor((clip.getX() - 7.5f * s) / holeStep)) - 1);
    juce::Path holes;
    for (int k = firstHole;; ++k)
    {
        const float cx = 7.5f * s + static_cast<float>(k) * holeStep;
        // The hole's left edge is cx - s, so holes starting past the clip or the component width
        // end the loop.
        if (cx >= width || cx - s > clip.getRight())
            break;
        holes.addEllipse(cx - s, s, 2.0f * s, 2.0f * s);
    }

    for (int i = 0; i < rows; ++i)
    {
        const float top = (static_cast<float>(i) * rowPitch + topMargin) * s;
        // Rails sit just outside the 380 px panel: one 5 px above the row top, one 381 px below
        // it.
        for (const float y : { top - 5.0f * s, top + 381.0f * s })
        {
            const juce::Rectangle<float> rail(0.0f, y, width, 4.0f * s);
            if (! rail.intersects(clip))
                continue;
            g.setColour(railColour);
            g.fillRect(rail);
            g.setColour(theme::hole);
            g.fillPath(holes, juce::AffineTransform::translation(0.0f, y));
        }
        g.setColour(bandColour);
        g.fillRect(0.0f, top, width, panelHeight * s);
    }
}
} // namespace rack
