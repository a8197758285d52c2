#include "ui/rack/PanelLayer.h"

#include "ui/QuarnLookAndFeel.h"
#include "ui/rack/ChoiceButton.h"
#include "ui/rack/JackComponent.h"
#include "ui/rack/LiveDisplay.h"

#include <cmath>

namespace rack
{
namespace
{
size_t bytesOfAllLayers = 0;
int layersDrawn = 0;

size_t bytesOf(const juce::Image& image)
{
    return image.isNull() ? 0 : static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight()) * 4;
}

// Where the panel's origin falls between the display's pixels. Every transform
// between the panel and the device is a scale and a shift, and positions are
// whole pixels, so the origin in the top-level component, scaled by what
// remains of the device scale after the panel's own, lands where the renderer
// puts it.
juce::Point<float> pixelPhase(const juce::Component& panel, float deviceScale)
{
    const auto* top = panel.getTopLevelComponent();
    const auto origin = top->getLocalPoint(&panel, juce::Point<float>());
    // Measured over a long stretch: over one pixel, float rounding of the
    // origin's position would show in the scale.
    constexpr float stretch = 4096.0f;
    const float panelToTop = top->getLocalPoint(&panel, juce::Point<float>(stretch, 0.0f)).getDistanceFrom(origin) / stretch;
    const auto device = origin * (panelToTop > 0.0f ? deviceScale / panelToTop : 1.0f);
    return { device.x - std::floor(device.x), device.y - std::floor(device.y) };
}

bool samePhase(juce::Point<float> a, juce::Point<float> b)
{
    return std::abs(a.x - b.x) < 1.0e-3f && std::abs(a.y - b.y) < 1.0e-3f;
}

// The look-and-feel that can draw a slider's still parts apart, or null.
QuarnLookAndFeel* stillPartsPainter(juce::Slider& slider)
{
    auto* lookAndFeel = dynamic_cast<QuarnLookAndFeel*>(&slider.getLookAndFeel());
    return lookAndFeel != nullptr && QuarnLookAndFeel::hasStillParts(slider) ? lookAndFeel : nullptr;
}

// Tells every child whether the layer now drawn holds its still parts.
void markChildren(juce::Component& panel, bool cached)
{
    for (auto* child : panel.getChildren())
    {
        if (auto* jack = dynamic_cast<JackComponent*>(child))
            jack->setStillPartsCached(cached);
        else if (auto* choice = dynamic_cast<ChoiceButton*>(child))
            choice->setStillPartsCached(cached);
        else if (auto* display = dynamic_cast<LiveDisplay*>(child))
            display->setStillPartsCached(cached);
        else if (auto* slider = dynamic_cast<juce::Slider*>(child))
            slider->getProperties().set(QuarnLookAndFeel::stillPartsCached, cached && stillPartsPainter(*slider) != nullptr);
    }
}

// Draws the still parts of the visible children at their places, in their order.
void paintChildren(juce::Graphics& g, juce::Component& panel)
{
    for (auto* child : panel.getChildren())
    {
        if (! child->isVisible())
            continue;
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(child->getBounds());
        g.setOrigin(child->getPosition());
        if (auto* jack = dynamic_cast<JackComponent*>(child))
            jack->paintStillParts(g);
        else if (auto* choice = dynamic_cast<ChoiceButton*>(child))
        {
            if (choice->isAtRest())
                choice->paintStillParts(g);
        }
        else if (auto* display = dynamic_cast<LiveDisplay*>(child))
            display->paintStillParts(g);
        else if (auto* slider = dynamic_cast<juce::Slider*>(child))
        {
            if (auto* painter = stillPartsPainter(*slider))
                painter->drawSliderStillParts(g, *slider);
        }
    }
}

bool hasStillParts(juce::Component& child)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&child))
        return stillPartsPainter(*slider) != nullptr;
    return dynamic_cast<JackComponent*>(&child) != nullptr || dynamic_cast<ChoiceButton*>(&child) != nullptr
           || dynamic_cast<LiveDisplay*>(&child) != nullptr;
}

// What the children's still parts show: where they are, whether they are
// shown, and a choice button's text, light, colour and rest. Other children,
// such as a fader's value bubble, leave the layer alone.
juce::uint64 childrenLook(const juce::Component& panel)
{
    juce::uint64 look = 17;
    const auto add = [&look](juce::uint64 value) { look = look * 1000003u + value; };
    for (auto* child : panel.getChildren())
    {
        if (! hasStillParts(*child))
            continue;
        const auto b = child->getBounds();
        add(child->isVisible() ? 1 : 0);
        for (const int v : { b.getX(), b.getY(), b.getWidth(), b.getHeight() })
            add(static_cast<juce::uint32>(v));
        if (const auto* choice = dynamic_cast<const ChoiceButton*>(child))
        {
            add(static_cast<juce::uint64>(choice->getButtonText().hashCode64()));
            add(choice->getToggleState() ? 1 : 0);
            add(choice->isAtRest() ? 1 : 0);
            add(choice->findColour(juce::TextButton::buttonOnColourId).getARGB());
        }
    }
    return look;
}
} // namespace

bool PanelLayer::enabled = true;

PanelLayer::~PanelLayer()
{
    release();
}

size_t PanelLayer::totalBytes()
{
    return bytesOfAllLayers;
}

int PanelLayer::timesDrawn()
{
    return layersDrawn;
}

void PanelLayer::setImage(juce::Image newImage)
{
    bytesOfAllLayers -= bytesOf(image);
    image = std::move(newImage);
    bytesOfAllLayers += bytesOf(image);
}

void PanelLayer::release()
{
    setImage({});
}

void PanelLayer::paint(juce::Graphics& g, juce::Component& panel, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill)
{
    markChildren(panel, enabled);
    if (! enabled)
    {
        release();
        paintStill(g);
        return;
    }
    const auto lookAndFeel = static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(&panel.getLookAndFeel()));
    draw(g, panel, (look * 1000003u + lookAndFeel) * 1000003u + childrenLook(panel),
         [&panel, &paintStill](juce::Graphics& layer)
         {
             paintStill(layer);
             paintChildren(layer, panel);
         });
}

void PanelLayer::redrawWhenShown()
{
    held = false;
    resampled = false;
}

void PanelLayer::draw(juce::Graphics& g, juce::Component& panel, juce::uint64 look, const std::function<void(juce::Graphics&)>& paintStill)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto phase = pixelPhase(panel, scale);
    const bool sameLook = ! image.isNull() && look == drawnLook && panel.getLocalBounds() == drawnBounds;
    if (sameLook && held && (scale != drawnScale || ! samePhase(phase, drawnPhase)))
    {
        paintResampled(g);
        resampled = true;
        return;
    }
    const int w = std::max(1, static_cast<int>(std::ceil(static_cast<float>(panel.getWidth()) * scale + phase.x)));
    const int h = std::max(1, static_cast<int>(std::ceil(static_cast<float>(panel.getHeight()) * scale + phase.y)));
    const bool sized = ! image.isNull() && image.getWidth() == w && image.getHeight() == h;
    if (! sized || ! sameLook || scale != drawnScale || ! samePhase(phase, drawnPhase))
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        if (sized)
            image.clear(image.getBounds());
        else
            setImage(juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType()));
        juce::Graphics layer(image);
        layer.addTransform(juce::AffineTransform::scale(scale).translated(phase));
        paintStill(layer);
        ++layersDrawn;
        drawnLook = look;
        drawnScale = scale;
        drawnPhase = phase;
        drawnBounds = panel.getLocalBounds();
        drawMs = juce::Time::getMillisecondCounterHiRes() - start;
    }
    held = false;
    resampled = false;

    // The layer's pixels sit on the device's, so the copy needs no resampling;
    // low quality makes the renderer snap float noise to the whole pixel.
    juce::Graphics::ScopedSaveState saved(g);
    g.setColour(juce::Colours::black);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, juce::AffineTransform::translation(-drawnPhase.x, -drawnPhase.y).scaled(1.0f / scale));
}

void PanelLayer::paintResampled(juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved(g);
    g.setColour(juce::Colours::black);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, juce::AffineTransform::translation(-drawnPhase.x, -drawnPhase.y).scaled(1.0f / drawnScale));
}
} // namespace rack
