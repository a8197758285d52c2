/*
 * Builds the live displays shown on module panels. makeLiveDisplay picks an oscilloscope, envelope
 * or waveform view from the module spec's display kind, or returns none. Each view answers
 * needsRepaint by comparing the values it last saw with the module's current ones and storing
 * them, so a polling caller repaints only on a change. paint draws the shared frame and grid, then
 * the plot. paintBackground skips the frame and grid once a panel has cached them through
 * paintStillParts.
 */
#include "ui/rack/LiveDisplay.h"

#include "engine/modules/utilities/Scope.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include <array>
#include <cmath>

namespace rack
{
LiveDisplay::LiveDisplay()
{
    // Clicks fall through to the panel, so a panel can be dragged by its display.
    setInterceptsMouseClicks(false, false);
}

void LiveDisplay::paintBackground(juce::Graphics& g) const
{
    if (! stillPartsCached)
        paintStillParts(g);
}

void LiveDisplay::paintStillParts(juce::Graphics& g) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(theme::dark);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);
    g.setColour(theme::rail);
    // Whole columns: a line at a fractional x would smear over two.
    for (int i = 1; i <= 3; ++i)
        g.fillRect(static_cast<float>(i * getWidth() / 4), 3.0f, 1.0f, h - 6.0f);
    g.fillRect(3.0f, h / 2.0f, w - 6.0f, 1.0f);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), 5.0f, 1.0f);
}

namespace
{
// Stores the watched values and tells whether any of them differed.
template <size_t n>
bool takeIfChanged(std::array<float, n>& seen, const std::array<float, n>& now)
{
    // The comparison is exact, so any difference in the stored values, however small, counts as a
    // change.
    if (now == seen)
        return false;
    seen = now;
    return true;
}

// The plot inside the envelope and wave displays' frame.
juce::Rectangle<float> plotArea(const juce::Component& display)
{
    // Margins are 6 px at the sides and 7 px at the top and bottom: a 100 x 50 display plots in 88
    // x 36 at (6, 7).
    return { 6.0f, 7.0f, std::max(static_cast<float>(display.getWidth()) - 12.0f, 0.0f),
             std::max(static_cast<float>(display.getHeight()) - 14.0f, 0.0f) };
}

// Two channels of the oscilloscope's last whole frame; channel 1 lies on top.
class ScopeDisplay : public LiveDisplay
{
public:
    explicit ScopeDisplay(lw::Scope& s) : scope(s) {}

    // A frame that cannot be read whole this time is tried again on the next
    // refresh; until then the last good one stays on screen.
    bool needsRepaint() override
    {
        bool changed = false;
        // The atomic frame count is checked first, so readFrame runs only when a new frame exists.
        // The starting value of -1 makes the first refresh read a frame.
        if (scope.frameCount.load() != lastFrameCount && scope.readFrame(frame))
        {
            lastFrameCount = frame.number;
            changed = true;
        }
        // The range sets both the trace scale and the label, so a change in range alone also
        // forces a repaint.
        const float range = scope.param(1);
        if (range != lastRange)
        {
            lastRange = range;
            changed = true;
        }
        return changed;
    }

    void paint(juce::Graphics& g) override
    {
        paintBackground(g);
        const auto w = static_cast<float>(getWidth());
        const auto h = static_cast<float>(getHeight());
        // The scope plots in 5 and 6 px margins, a little wider than plotArea.
        const juce::Rectangle<float> plot(5.0f, 6.0f, std::max(w - 10.0f, 0.0f), std::max(h - 12.0f, 0.0f));
        const float range = scope.param(1);
        {
            juce::Graphics::ScopedSaveState saved(g);
            // Traces may reach a tenth of the half-height beyond the plot; the clip stops them 2
            // px inside the display's edge.
            g.reduceClipRegion(getLocalBounds().reduced(2));
            if (frame.active[1])
                drawTrace(g, plot, frame.trace[1], range, theme::blue);
            if (frame.active[0])
                drawTrace(g, plot, frame.trace[0], range, theme::amber);
        }
        g.setColour(theme::text.withAlpha(static_cast<juce::uint8>(0xb2)));
        g.setFont(uiFont(10.0f));
        // A range of 5 reads "+5.0 V", the value at the top of the plot.
        g.drawText("+" + juce::String(range, 1) + " V", juce::Rectangle<float>(5.0f, 6.0f, std::max(w - 10.0f, 0.0f), 12.0f),
                   juce::Justification::topLeft, true);
    }

private:
    static void drawTrace(juce::Graphics& g, juce::Rectangle<float> plot, const float* samples, float range, juce::Colour colour)
    {
        juce::Path path;
        const float half = plot.getHeight() / 2.0f;
        for (int i = 0; i < lw::ScopeFrame::points; ++i)
        {
            // A NaN from a blown-up patch draws on the centre line instead of
            // poisoning the path; infinities clamp like any large value.
            const float scaled = samples[i] / range;
            const float c = std::isnan(scaled) ? 0.0f : juce::jlimit(-1.1f, 1.1f, scaled);
            // x advances by a 255th of the plot width per point, and y puts +range at the top and
            // -range at the bottom.
            const juce::Point<float> p(plot.getX() + static_cast<float>(i) * plot.getWidth() / 255.0f, plot.getY() + half - c * half);
            if (i == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
        }
        // A wide faint stroke under the thin solid one draws a glow around the trace.
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x38)));
        g.strokePath(path, juce::PathStrokeType(4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    lw::Scope& scope;
    lw::ScopeFrame frame;
    int lastFrameCount = -1;
    float lastRange = -1.0f;
};

// The ADSR shape on a cube-root time scale, with the live level as a bar.
class EnvelopeDisplay : public LiveDisplay
{
public:
    explicit EnvelopeDisplay(lw::Module& m) : module(m) {}

    bool needsRepaint() override
    {
        // Quantising keeps meter jitter from forcing repaints: 0.3012 and 0.3020 both become 0.3,
        // while 0.3030 becomes 0.305.
        return takeIfChanged(lastValues, { quantised(module.param(0)), quantised(module.param(1)), quantised(module.param(2)),
                                           quantised(module.param(3)), quantised(liveLevel()) });
    }

    void paint(juce::Graphics& g) override
    {
        paintBackground(g);
        const auto plot = plotArea(*this);
        const float plotW = plot.getWidth();
        const float plotH = plot.getHeight();
        // Cube roots compress long times: times of 1 and 8 take widths 1 and 2, and 0.001 still
        // gets 0.1.
        const float a = std::cbrt(module.param(0));
        const float d = std::cbrt(module.param(1));
        const float s = module.param(2);
        const float q = std::cbrt(module.param(3));
        // The sustain plateau always takes a fixed width of 0.35 time units, so it stays visible
        // even when every time is zero.
        const float total = a + d + plateau + q;
        const auto x = [&](float t) { return 6.0f + t * plotW / total; };
        const auto y = [&](float level) { return 7.0f + plotH - plotH * level; };

        juce::Path curve;
        curve.startNewSubPath(x(0.0f), y(0.0f));
        curve.lineTo(x(a), y(1.0f));
        // The control point a quarter of the way into the decay makes the fall steep at first,
        // then flattening towards the sustain level.
        curve.quadraticTo(x(a + d / 4.0f), y(s), x(a + d), y(s));
        curve.lineTo(x(a + d + plateau), y(s));
        curve.quadraticTo(x(a + d + plateau + q / 4.0f), y(0.0f), x(total), y(0.0f));

        juce::Path area(curve);
        // The fill closes along the bottom edge of the plot, so it covers the whole area under the
        // curve.
        area.lineTo(6.0f + plotW, 7.0f + plotH);
        area.lineTo(x(0.0f), y(0.0f));
        area.closeSubPath();
        g.setGradientFill(juce::ColourGradient::vertical(theme::pink.withAlpha(static_cast<juce::uint8>(0x59)), 7.0f,
                                                         theme::pink.withAlpha(static_cast<juce::uint8>(0x05)), 7.0f + plotH));
        g.fillPath(area);
        g.setColour(theme::pink);
        g.strokePath(curve, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const float level = liveLevel();
        // A level of 0.001 or below draws no bar; otherwise the bar is 1.5 px thick, centred on
        // the level.
        if (level > 0.001f)
        {
            g.setColour(theme::amber.withAlpha(0.8f));
            g.fillRect(6.0f, 7.0f + plotH - plotH * level - 0.75f, plotW, 1.5f);
        }
    }

private:
    static constexpr float plateau = 0.35f;

    // Nearest multiple of 1/200, halves away from zero.
    static float quantised(float v) { return std::round(v * 200.0f) / 200.0f; }

    // A module with no meters shows no live level.
    float liveLevel() const { return module.meterCount > 0 ? module.meter(0) : 0.0f; }

    lw::Module& module;
    std::array<float, 5> lastValues { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
};

// Two cycles of the oscillator's shape, morphing between neighbouring forms.
class WaveDisplay : public LiveDisplay
{
public:
    explicit WaveDisplay(lw::Module& m) : module(m) {}

    bool needsRepaint() override { return takeIfChanged(lastFormAndPulseWidth, { module.param(2), module.param(3) }); }

    void paint(juce::Graphics& g) override
    {
        paintBackground(g);
        const auto plot = plotArea(*this);
        const float plotW = plot.getWidth();
        const float plotH = plot.getHeight();
        const float form = module.param(2);
        const float pulseWidth = module.param(3);
        // Form picks the two neighbouring shapes and the blend between them: 1.25 gives k = 1 and
        // g0 = 0.25, a quarter of the way from triangle to saw; 3 gives k = 2 and g0 = 1, a pure
        // pulse.
        const int k = juce::jlimit(0, 2, static_cast<int>(form));
        const float g0 = form - static_cast<float>(k);

        juce::Path path;
        for (int i = 0; i <= 160; ++i)
        {
            // The phase climbs from 0 to 1 over 80 steps and wraps, so the 161 points span two
            // cycles, with point 80 starting the second.
            const float phase = std::fmod(static_cast<float>(i) / 80.0f, 1.0f);
            const float v = shape(k, phase, pulseWidth) + (shape(k + 1, phase, pulseWidth) - shape(k, phase, pulseWidth)) * g0;
            const juce::Point<float> p(6.0f + plotW * static_cast<float>(i) / 160.0f, 7.0f + plotH / 2.0f - v * plotH / 2.0f);
            if (i == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
        }
        g.setColour(theme::amber.withAlpha(static_cast<juce::uint8>(0x40)));
        g.strokePath(path, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(theme::amber);
        g.strokePath(path, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

private:
    // Sine, triangle, saw and pulse, in the oscillator's form order.
    static float shape(int index, float phase, float pulseWidth)
    {
        switch (index)
        {
            case 0:
                return std::sin(juce::MathConstants<float>::twoPi * phase);
            case 1:
                // The triangle rises from -1 at phase 0 to 1 at phase 0.5, then falls back.
                return 1.0f - 4.0f * std::abs(phase - 0.5f);
            case 2:
                return 2.0f * phase - 1.0f;
            default:
                // The pulse stays high while the phase is below the pulse width, so a width of 0.5
                // draws a square wave.
                return pulseWidth > phase ? 1.0f : -1.0f;
        }
    }

    lw::Module& module;
    std::array<float, 2> lastFormAndPulseWidth { -1.0f, -1.0f };
};
} // namespace

std::unique_ptr<LiveDisplay> makeLiveDisplay(lw::Module& module)
{
    // The scope view needs the module to really be an lw::Scope; any other module with that
    // display kind gets no display.
    switch (module.spec->display)
    {
        case lw::DisplayKind::wave:
            return std::make_unique<WaveDisplay>(module);
        case lw::DisplayKind::envelope:
            return std::make_unique<EnvelopeDisplay>(module);
        case lw::DisplayKind::scope:
            if (auto* scope = dynamic_cast<lw::Scope*>(&module))
                return std::make_unique<ScopeDisplay>(*scope);
            return nullptr;
        default:
            return nullptr;
    }
}
} // namespace rack
