// The cable side of the rack: gestures on jacks, the drop-target search and
// cable drawing over the cached layer.
#include "ui/rack/CableColour.h"
#include "ui/rack/PatchArea.h"
#include "ui/rack/RackGeometry.h"

#include "ui/Theme.h"

#include <algorithm>

namespace rack
{
namespace
{
// A cable ends on an output jack by its source end and on an input jack by its target end; module
// id and port must both match.
bool endsOn(const lw::Cable& cable, const JackComponent& jack)
{
    return jack.isOutput ? (cable.fromModule == jack.moduleId && cable.fromPort == jack.port)
                         : (cable.toModule == jack.moduleId && cable.toPort == jack.port);
}

// Scales with zoom but never drops below 2.5 px. At zoom 0.4, 5 × 0.4 = 2.0 is raised to 2.5; at
// zoom 1 it is 5.
float cableThickness(float zoom)
{
    return std::max(5.0f * zoom, 2.5f);
}

// The droop grows with the span on top of a zoom-scaled base, capped at 160 × zoom. At zoom 1 a
// 200 px span gives 0.28 × 200 + 18 = 74; a 600 px span gives 186, capped to 160.
float cableSag(juce::Point<float> from, juce::Point<float> to, float zoom)
{
    return std::min(0.28f * from.getDistanceFrom(to) + 18.0f * zoom, 160.0f * zoom);
}
} // namespace

// The repaint comes last. With draggingCable already false, liveCablesBounds leaves the loose
// cable out, so only its old area is repainted.
void PatchArea::resetCableDrag()
{
    draggingCable = false;
    dragSource = nullptr;
    dragTarget = nullptr;
    dragOrigin = nullptr;
    dragPosition = {};
    dragColour = 0;
    repaintLiveCables();
}

// Any change to the cables or to jack positions must invalidate the layer, or it keeps drawing the
// cables it cached before.
void PatchArea::cablesMoved()
{
    cableLayer.invalidate();
    overlay.repaint();
}

// Overlay coordinates are the one space for all cable drawing and for jackAt's hit test.
juce::Point<float> PatchArea::jackCentre(JackComponent& jack)
{
    return overlay.getLocalPoint(&jack, jack.getLocalBounds().toFloat().getCentre());
}

// Walks up the parents and stops at the rack, so a hidden panel or slot hides its jacks. The
// rack's own visibility is not checked.
bool PatchArea::isVisibleInRack(const juce::Component& c) const
{
    for (auto* p = &c; p != nullptr && p != this; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

// Only jacks the user can see take a cable: a module jack while its centre lies
// in the viewport's visible area, not behind a scroll bar, the gap or the
// output panel; the output panel's jacks always.
bool PatchArea::isDropTarget(JackComponent& jack)
{
    if (! isVisibleInRack(jack))
        return false;
    if (jack.getParentComponent() == &outputPanel)
        return true;
    // The view width and height leave out the scroll bars, so a jack behind a bar is no target.
    const auto visible = viewport.getBounds().withSize(viewport.getViewWidth(), viewport.getViewHeight()).toFloat();
    return visible.contains(jackCentre(jack));
}

JackComponent* PatchArea::sourceJackOf(const lw::Cable& cable) const
{
    // Module id 0 has no panel and so no output jacks: such a cable has no drawable source.
    if (cable.fromModule == 0)
        return nullptr;
    auto* panel = panelFor(cable.fromModule);
    return panel != nullptr ? panel->getJack(true, cable.fromPort) : nullptr;
}

JackComponent* PatchArea::targetJackOf(const lw::Cable& cable)
{
    // Module id 0 on the target end is the output panel: port 0 is its left jack, port 1 its
    // right, and any other port has no jack.
    if (cable.toModule == 0)
    {
        if (cable.toPort == 0)
            return &outputPanel.getLeftJack();
        return cable.toPort == 1 ? &outputPanel.getRightJack() : nullptr;
    }
    auto* panel = panelFor(cable.toModule);
    return panel != nullptr ? panel->getJack(false, cable.toPort) : nullptr;
}

void PatchArea::jackPressed(JackComponent& jack, const juce::MouseEvent& e)
{
    if (! stillInEngine(jack))
        return;
    // Clears any drag record left over from an unfinished gesture before the new one is set up.
    resetCableDrag();
    draggingCable = true;
    dragOrigin = &jack;
    dragPosition = e.getEventRelativeTo(&overlay).position;

    if (! jack.isOutput)
    {
        // Pressing an input that holds a cable picks up the first such cable. It is disconnected
        // at once and keeps its colour and source, so the user carries its loose end.
        const auto held = std::find_if(cables.begin(), cables.end(), [&jack](const lw::Cable& c) { return endsOn(c, jack); });
        if (held != cables.end())
        {
            const lw::Cable picked = *held;
            dragSource = sourceJackOf(picked);
            dragColour = picked.colour;
            engine.disconnect(picked.toModule, picked.toPort);
            // The local copy is refreshed so the picked-up cable stops being drawn as a resting
            // cable.
            cables = engine.getCables();
            cablesMoved();
        }
    }
    // This also happens when the picked-up cable's source panel is missing: the pressed jack then
    // becomes the source.
    if (dragSource == nullptr)
    {
        dragSource = &jack;
        // nextColour counts up without bound and the modulo maps it into the palette. Were the
        // count 8, a value of 10 would give colour 2.
        dragColour = engine.nextColour % cableColourCount;
        ++engine.nextColour;
    }
    // Every possible target shows its ring from now on.
    repaintJacks();
    repaintLiveCables();
}

// Returns the nearest drop target within jackHitRadius. The strict < keeps the first jack found on
// ties, so module jacks win over the output panel's.
JackComponent* PatchArea::jackAt(juce::Point<float> pos)
{
    JackComponent* best = nullptr;
    float bestDistance = geometry::jackHitRadius;
    auto consider = [&](JackComponent* jack)
    {
        if (jack == nullptr || ! isDropTarget(*jack))
            return;
        const float distance = jackCentre(*jack).getDistanceFrom(pos);
        if (distance < bestDistance)
        {
            best = jack;
            bestDistance = distance;
        }
    };
    for (auto& panel : modules)
    {
        for (const auto& slot : panel->getInputs())
            consider(slot.jack.get());
        for (const auto& slot : panel->getOutputs())
            consider(slot.jack.get());
    }
    consider(&outputPanel.getLeftJack());
    consider(&outputPanel.getRightJack());
    return best;
}

void PatchArea::jackDragged(const juce::MouseEvent& e)
{
    if (! draggingCable)
        return;
    dragPosition = e.getEventRelativeTo(&overlay).position;

    auto* target = jackAt(dragPosition);
    // A jack of the same direction as the source is no target: output to output or input to input
    // cannot be connected.
    if (target != nullptr && dragSource != nullptr && target->isOutput == dragSource->isOutput)
        target = nullptr;
    // Only on a change are the old and new targets repainted, so their rings from dragHighlightFor
    // follow the pointer.
    if (target != dragTarget)
    {
        if (dragTarget != nullptr)
            dragTarget->repaint();
        dragTarget = target;
        if (dragTarget != nullptr)
            dragTarget->repaint();
    }

    const auto inViewport = e.getEventRelativeTo(&viewport).getPosition();
    // Auto-scrolling runs only while the pointer is over the viewport, so dragging over the output
    // panel leaves the scroll position alone.
    if (viewport.getLocalBounds().contains(inViewport))
        viewport.autoScroll(inViewport.x, inViewport.y, geometry::autoScrollBorder, geometry::autoScrollSpeed);
    repaintLiveCables();
}

void PatchArea::jackReleased(const juce::MouseEvent&)
{
    if (! draggingCable)
        return;
    // Copied before resetCableDrag clears them.
    auto* source = dragSource;
    auto* target = dragTarget;
    const int colour = dragColour;
    resetCableDrag();

    // Both ends are checked again because a patch load may have happened during the drag. The call
    // always passes the output end first, whichever end was pressed. With no target nothing
    // connects, so a picked-up cable stays removed.
    if (source != nullptr && target != nullptr && stillInEngine(*source) && stillInEngine(*target))
    {
        if (source->isOutput)
            engine.connect(source->moduleId, source->port, target->moduleId, target->port, colour);
        else
            engine.connect(target->moduleId, target->port, source->moduleId, source->port, colour);
    }
    syncWithEngine();
    repaintJacks();
}

void PatchArea::jackCleared(JackComponent& jack)
{
    if (! stillInEngine(jack))
        return;
    // Removes every cable on the jack; for an output that can be several.
    for (const auto& cable : engine.getCables())
        if (endsOn(cable, jack))
            engine.disconnect(cable.toModule, cable.toPort);

    // The sync runs later from the message loop and is skipped if the rack has been deleted by
    // then.
    juce::Component::SafePointer<PatchArea> area(this);
    juce::MessageManager::callAsync(
        [area]
        {
            if (area != nullptr)
                area->syncWithEngine();
        });
}

// 2 marks the jack the loose cable would land on, 1 each visible jack of the opposite direction,
// and 0 everything else or any jack when no drag is on.
int PatchArea::dragHighlightFor(JackComponent& jack)
{
    if (! draggingCable || dragSource == nullptr)
        return 0;
    if (&jack == dragTarget)
        return 2;
    return jack.isOutput != dragSource->isOutput && isDropTarget(jack) ? 1 : 0;
}

juce::Colour PatchArea::cableColourFor(JackComponent& jack)
{
    for (const auto& cable : cables)
        if (endsOn(cable, jack))
            return cableColour(cable.colour);
    // A jack with no cable gets a fully transparent colour.
    return juce::Colour(0x00000000u);
}

// The clip has three parts: the viewport without both bar widths, the output panel, and a
// full-height strip from the vertical bar's left edge to the output panel. With the viewport at x
// 0, width 800, a bar of 12 and the panel at x 820, the strip spans x 788 to 820.
juce::RectangleList<int> PatchArea::cableClip() const
{
    // Cables may cross the vertical scroll bar and the gap on their way to the
    // output panel, never the horizontal scroll bar.
    const auto vp = viewport.getBounds();
    const int bar = geometry::scrollBarThickness;
    juce::RectangleList<int> clip;
    const int w = std::max(vp.getWidth() - bar, 0);
    const int h = std::max(vp.getHeight() - bar, 0);
    // A viewport no larger than the bar adds no area of its own.
    if (w > 0 && h > 0)
        clip.add({ vp.getX(), vp.getY(), w, h });
    clip.add(outputPanel.getBounds());
    clip.add({ vp.getRight() - bar, 0, bar + outputPanel.getX() - vp.getRight(), getHeight() });
    return clip;
}

void PatchArea::drawCable(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, float thickness) const
{
    // Both control points sit at a quarter and three quarters of the span and are lowered by the
    // sag, so the droop is symmetric.
    const float sag = cableSag(from, to, zoom);
    const auto delta = to - from;
    juce::Path path;
    path.startNewSubPath(from);
    path.cubicTo(from + delta * 0.25f + juce::Point<float>(0.0f, sag), from + delta * 0.75f + juce::Point<float>(0.0f, sag), to);

    const auto stroke
        = [&](float width) { return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    // Drawn as three strokes: a shadow 2 px wider and 2.5 × zoom lower, the body, and a thin
    // highlight shifted up-left by 0.12 × thickness. Then a plug of radius 1.25 × thickness goes
    // on each end.
    g.setColour(theme::black.withAlpha(static_cast<juce::uint8>(0x59)));
    g.strokePath(path, stroke(thickness + 2.0f), juce::AffineTransform::translation(0.0f, 2.5f * zoom));
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0xE6)));
    g.strokePath(path, stroke(thickness));
    g.setColour(colour.brighter(0.7f).withAlpha(static_cast<juce::uint8>(0x73)));
    const float shift = thickness * -0.4f * 0.3f;
    g.strokePath(path, stroke(0.28f * thickness), juce::AffineTransform::translation(shift, shift));

    const float r = 1.25f * thickness;
    for (const auto end : { from, to })
    {
        const juce::Rectangle<float> plug(end.x - r, end.y - r, 2.0f * r, 2.0f * r);
        g.setColour(colour.darker(0.35f));
        g.fillEllipse(plug);
        g.setColour(colour.brighter(0.3f));
        g.drawEllipse(plug, 1.0f);
    }
}

bool PatchArea::isLive(const lw::Cable& cable) const
{
    // The cables of a panel being dragged move every frame, so they are drawn live instead of from
    // the cached layer.
    return movingPanel != nullptr && (cable.fromModule == movingPanel->module.id || cable.toModule == movingPanel->module.id);
}

// The cables of the layer (live false) or those drawn live (true), loose cable
// last; ends whose jacks are missing or hidden are not drawn.
void PatchArea::forEachDrawnCable(bool live, const std::function<void(juce::Point<float>, juce::Point<float>, int)>& fn)
{
    for (const auto& cable : cables)
    {
        if (isLive(cable) != live)
            continue;
        auto* from = sourceJackOf(cable);
        auto* to = targetJackOf(cable);
        if (from != nullptr && to != nullptr && isVisibleInRack(*from) && isVisibleInRack(*to))
            fn(jackCentre(*from), jackCentre(*to), cable.colour);
    }
    // The loose end snaps to the centre of the current target, and otherwise follows the pointer.
    if (live && draggingCable && dragSource != nullptr)
        fn(jackCentre(*dragSource), dragTarget != nullptr ? jackCentre(*dragTarget) : dragPosition, dragColour);
}

void PatchArea::paintCables(juce::Graphics& g)
{
    const auto clip = cableClip();
    const float thickness = cableThickness(zoom);
    cableLayer.paint(g, getWidth(), getHeight(), clip,
                     [this, &clip, thickness](juce::Graphics& layer)
                     {
                         // A cable scrolled out of view draws nothing: leave its strokes out.
                         forEachDrawnCable(false,
                                           [this, &layer, &clip, thickness](juce::Point<float> from, juce::Point<float> to, int colour)
                                           {
                                               // Curves whose bounds miss the clip are skipped, so
                                               // cached strokes stay limited to what can show.
                                               if (clip.intersectsRectangle(curveBounds(from, to)))
                                                   drawCable(layer, from, to, cableColour(colour), thickness);
                                           });
                     });

    // Restores the clip after the live pass, so the reduction does not leak into later painting on
    // g.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clip);
    forEachDrawnCable(true, [this, &g, thickness](juce::Point<float> from, juce::Point<float> to, int colour)
                      { drawCable(g, from, to, cableColour(colour), thickness); });
}

juce::Rectangle<int> PatchArea::curveBounds(juce::Point<float> from, juce::Point<float> to) const
{
    // The margin covers the plugs, the shadow's widening and its downward offset. At zoom 1,
    // thickness 5 gives 12.5 + 2.5 + 4 = 19 px.
    const float margin = 2.5f * cableThickness(zoom) + 2.5f * zoom + 4.0f;
    // The control points lie at most the sag below the lower end, so the curve stays inside this
    // bottom edge.
    return juce::Rectangle<float>(from, to)
        .withBottom(std::max(from.y, to.y) + cableSag(from, to, zoom))
        .expanded(margin)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> PatchArea::liveCablesBounds()
{
    juce::Rectangle<int> bounds;
    forEachDrawnCable(true,
                      [this, &bounds](juce::Point<float> from, juce::Point<float> to, int)
                      {
                          const auto r = curveBounds(from, to);
                          bounds = bounds.isEmpty() ? r : bounds.getUnion(r);
                      });
    return bounds;
}

void PatchArea::repaintLiveCables()
{
    // Only where the live cables were and are: a repaint of the whole overlay
    // would repaint every panel under it.
    const auto now = liveCablesBounds();
    // The union of the old and new areas, so the place a cable left is cleared as well as where it
    // now is.
    const auto dirty = liveCablesArea.isEmpty() ? now : (now.isEmpty() ? liveCablesArea : liveCablesArea.getUnion(now));
    if (! dirty.isEmpty())
        overlay.repaint(dirty);
    // Kept for the next call to compare against.
    liveCablesArea = now;
}
} // namespace rack
