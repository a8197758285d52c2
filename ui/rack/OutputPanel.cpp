/*
 * Draws the fixed output panel and keeps its two peak meters moving. The still drawing (titles, dB
 * scale marks, help text, the input box and the jack captions) goes through the panel's cached
 * layer, while the meter bars are painted over it on every paint. resized places the volume knob,
 * both jacks and the meter area, and meterFill, the bars and the scale marks all read that area,
 * so the meters only mean something once a size is set. updateMeters takes peaks from outside,
 * decays the held levels and repaints only when a bar's whole-pixel fill changes.
 */
#include "ui/rack/OutputPanel.h"

#include "plugin/PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include <cmath>

namespace rack
{
namespace
{
// Each update multiplies the held level by this before comparing it with the new peak, so with no
// new peaks a level falls as 0.82^n: after 10 updates it is about 0.14 of where it started.
constexpr float meterDecay = 0.82f;
// Bottom of the meter scale: a bar spans -60 dB at its foot to 0 dB at its top.
constexpr float meterFloorDb = -60.0f;
} // namespace

// The two jacks differ only in their last constructor argument, 0 for the left and 1 for the
// right.
OutputPanel::OutputPanel(LitzenwirrProcessor& p, PatchHost& host) : processor(p), leftJack(host, 0, false, 0), rightJack(host, 0, false, 1)
{
    leftJack.setTooltip(juce::String::fromUTF8("Linker Kanal. Ist R frei, kommt dieses Signal auf beide Seiten."));
    rightJack.setTooltip(juce::String::fromUTF8("Rechter Kanal"));
    addAndMakeVisible(leftJack);
    addAndMakeVisible(rightJack);

    // The attachment is made only when the state has a "volume" parameter; without one the knob is
    // still shown but tied to nothing.
    if (auto* volume = processor.apvts.getParameter("volume"))
        volumeAttachment = std::make_unique<KnobAttachment>(*volume, volumeSlider, processor.apvts.undoManager);
    volumeSlider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    volumeSlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 90, 18);
    volumeSlider.getProperties().set("textHeight", 18);
    // The arc runs from 1.25π to 2.75π, a 270° sweep with the gap at the bottom; the final true
    // stops dragging at the two ends.
    volumeSlider.setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    volumeSlider.setDoubleClickReturnValue(true, 0.0);
    volumeSlider.setTooltip(juce::String::fromUTF8("Gesamtlautstärke (automatisierbar)"));
    addAndMakeVisible(volumeSlider);
}

OutputPanel::~OutputPanel()
{
    // The attachment is released first, while the slider it is tied to still exists.
    volumeAttachment.reset();
}

void OutputPanel::updateMeters(float peakLeft, float peakRight)
{
    // The level jumps up to a louder peak at once and otherwise decays: level 0.5 with peak 0.2
    // gives max(0.41, 0.2) = 0.41.
    meterLevels[0] = std::max(meterDecay * meterLevels[0], peakLeft);
    meterLevels[1] = std::max(meterDecay * meterLevels[1], peakRight);
    // A resting meter keeps falling below what a bar can show: repaint only
    // when a bar's fill changes, so an idle rack repaints nothing here.
    const std::array<float, 2> fills { meterFill(0), meterFill(1) };
    if (fills == paintedFills)
        return;
    paintedFills = fills;
    // The area is widened by 4 px sideways and 16 px up and down, so the bars' outlines are
    // repainted with them.
    repaint(meterArea.expanded(4.0f, 16.0f).getSmallestIntegerContainer());
}

float OutputPanel::meterFill(int side) const
{
    // The level is floored at 1e-6 (-120 dB) so that log10 never sees zero.
    const float db = 20.0f * std::log10(std::max(meterLevels[static_cast<size_t>(side)], 1e-6f));
    // Clamps to the -60 dB floor, then maps -60..0 dB onto 0..height: with a 200 px area, level
    // 0.1 (-20 dB) gives 40 * 200 / 60 ≈ 133 px.
    const float fill = (std::max(db, meterFloorDb) - meterFloorDb) * meterArea.getHeight() / -meterFloorDb;
    // Because the floor maps to exactly 0, a fading level settles at 0 and updateMeters stops
    // repainting.
    return fill > 0.5f ? fill : 0.0f;
}

void OutputPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The knob grows with the panel: 48 px up to a height of 420, one more pixel for every 2 px
    // above that, up to 86 px at 496; the 18 px added are for the value box.
    const int knobH = juce::jlimit(48, 86, (h - 420) / 2 + 48) + 18;
    volumeSlider.setBounds(w / 2 - 45, 62, 90, knobH);
    leftJack.setBounds(w / 4 - 9, h - 62, 30, 30);
    rightJack.setBounds(3 * w / 4 - 21, h - 62, 30, 30);
    const float top = float(volumeSlider.getBottom() + 14);
    // A 30 px wide strip centred under the knob, starting 14 px below it and ending 256 px above
    // the bottom, never less than 30 px tall.
    meterArea = { 0.5f * float(w) - 15.0f, top, 30.0f, std::max(float(h - 256) - top, 30.0f) };
}

juce::Rectangle<float> OutputPanel::meterBar(int side) const
{
    // Two 13 px bars, the right one 17 px further along, which leaves a 4 px gap inside the 30 px
    // area.
    return { meterArea.getX() + 17.0f * float(side), meterArea.getY(), 13.0f, meterArea.getHeight() };
}

// The bars are drawn whole over the still drawing, which has nothing under them.
void OutputPanel::paintMeters(juce::Graphics& g)
{
    for (int i = 0; i < 2; ++i)
    {
        const auto bar = meterBar(i);
        g.setColour(theme::dark);
        g.fillRoundedRectangle(bar, 3.0f);
        const float fill = meterFill(i);
        if (fill > 0.0f)
        {
            // The gradient spans the whole bar, so a partial fill shows only its lower, greener
            // part.
            g.setGradientFill({ theme::green, 0.0f, bar.getBottom(), theme::red, 0.0f, bar.getY(), false });
            g.fillRoundedRectangle(bar.withTop(bar.getBottom() - fill), 3.0f);
        }
        g.setColour(theme::outline);
        g.drawRoundedRectangle(bar, 3.0f, 1.0f);
    }
}

void OutputPanel::paint(juce::Graphics& g)
{
    // Look 0: everything paintStill shows follows from the panel's size and its children's places,
    // which the layer already compares on its own.
    layer.paint(g, *this, 0, [this](juce::Graphics& still) { paintStill(still); });
    paintMeters(g);
}

void OutputPanel::paintStill(juce::Graphics& g)
{
    const int wi = getWidth();
    const int hi = getHeight();
    const float w = float(wi);
    const float h = float(hi);

    // Inset by 1 px so that the 1.2 px outline stays inside the panel's bounds; a panel under 2 px
    // gets an empty body.
    const juce::Rectangle<float> body { 1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f) };
    g.setGradientFill({ theme::panel.brighter(0.08f), 0.0f, 0.0f, theme::navy, 0.0f, (h - 2.0f) + 1.0f, false });
    g.fillRoundedRectangle(body, 8.0f);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(body, 8.0f, 1.2f);

    juce::ColourGradient accent { theme::amber, 1.0f, 0.0f, theme::blue, (w - 2.0f) + 1.0f, 0.0f, false };
    accent.addColour(0.5, theme::orange);
    juce::Path strip;
    // A 4 px strip along the top edge, rounded only at its two upper corners.
    strip.addRoundedRectangle(1.0f, 1.0f, w - 2.0f, 4.0f, 3.0f, 2.0f, true, true, false, false);
    g.setGradientFill(accent);
    g.fillPath(strip);

    g.setColour(juce::Colours::white);
    g.setFont(uiFont(15.0f, juce::Font::bold).withExtraKerningFactor(0.15f));
    g.drawText("AUSGANG", juce::Rectangle<int>(0, 10, wi, 20), juce::Justification::centred);
    g.setColour(theme::text);
    g.setFont(uiFont(10.5f));
    g.drawText("fest verbaut", juce::Rectangle<int>(0, 28, wi, 14), juce::Justification::centred);
    g.setColour(theme::label);
    g.setFont(uiFont(12.0f, juce::Font::bold));
    g.drawText(juce::String::fromUTF8("Lautstärke"), juce::Rectangle<int>(0, 46, wi, 16), juce::Justification::centred);

    g.setColour(theme::text);
    g.setFont(uiFont(10.0f, juce::Font::bold));
    for (int i = 0; i < 2; ++i)
    {
        const auto bar = meterBar(i);
        g.drawText(i == 0 ? "L" : "R", juce::Rectangle<float>(bar.getX(), bar.getBottom() + 2.0f, 13.0f, 12.0f),
                   juce::Justification::centred);
    }

    g.setColour(theme::text.withAlpha(0.6f));
    g.setFont(uiFont(9.0f));
    // On a short meter the marks crowd together: a mark that would overlap the
    // one drawn before it is left out.
    juce::Rectangle<float> previous;
    for (const int mark : { 0, -12, -24, -48 })
    {
        // Maps the mark the same way meterFill maps a level, then moves up 6 px to centre the 12
        // px label: 0 dB lands at the top, -48 dB at 12/60 of the height above the bottom.
        const float y = meterArea.getBottom() - float(mark + 60) * meterArea.getHeight() / 60.0f - 6.0f;
        const juce::Rectangle<float> label { meterArea.getX() - 26.0f, y, 22.0f, 12.0f };
        if (! previous.isEmpty() && label.getY() < previous.getBottom())
            continue;
        g.drawText(juce::String(mark), label, juce::Justification::centredRight);
        previous = label;
    }

    g.setColour(theme::label);
    g.setFont(uiFont(11.5f, juce::Font::bold).withExtraKerningFactor(0.2f));
    // These texts are placed from the bottom edge, so they keep their distance from the jacks
    // whatever the panel's height.
    g.drawText("SPIELEN", juce::Rectangle<int>(0, hi - 222, wi, 16), juce::Justification::centred);
    g.setColour(theme::text);
    g.setFont(uiFont(10.5f));
    g.drawFittedText(juce::String::fromUTF8("Oszillatoren laufen frei. Erst ein VCA macht Noten daraus: ohne CV-Kabel "
                                            "öffnet er bei jeder Taste, mit Hüllkurve folgt er ihr."),
                     juce::Rectangle<int>(10, hi - 202, wi - 20, 70), juce::Justification::centredTop, 5, 0.85f);

    // A 100 px box along the bottom holding both jacks, which sit 62 px above the bottom edge.
    const juce::Rectangle<float> box { 10.0f, h - 110.0f, w - 20.0f, 100.0f };
    g.setColour(theme::dark);
    g.fillRoundedRectangle(box, 6.0f);
    g.setColour(theme::orange.withAlpha(juce::uint8(0x80)));
    // Shifted by half a pixel and 1 px smaller, so the 1 px stroke falls on whole pixels inside
    // the box.
    g.drawRoundedRectangle(box.getX() + 0.5f, box.getY() + 0.5f, w - 21.0f, 99.0f, 6.0f, 1.0f);
    g.setColour(theme::pale);
    g.setFont(uiFont(11.0f, juce::Font::bold).withExtraKerningFactor(0.15f));
    g.drawText("STEREO-EINGANG", juce::Rectangle<int>(10, hi - 106, wi - 20, 24), juce::Justification::centred);

    g.setColour(theme::amber);
    g.setFont(uiFont(10.5f, juce::Font::bold));
    // A caption is centred above its jack, 18 px higher and 20 px wider on each side.
    const auto caption = [&](const juce::Component& jack, const juce::String& text)
    { g.drawText(text, juce::Rectangle<int>(jack.getX() - 20, jack.getY() - 18, jack.getWidth() + 40, 14), juce::Justification::centred); };
    caption(leftJack, "L / MONO");
    caption(rightJack, "R");
}
} // namespace rack
