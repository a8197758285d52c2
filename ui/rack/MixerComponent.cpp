/*
 * Lays out and paints the mixer panel: channel strips sit side by side at 45 px steps, each with a
 * level fader, pan knob, mute button, input jack and bar meter, and a master section sits against
 * the right edge. layoutContents stores how many strips it placed in laidOutStrips, and
 * patchedStrips, paintStrips and paintMeters all go by that stored count rather than the module's
 * live one. refresh runs the base lamp and control sync, then repaints a meter bar only when its
 * value has moved by more than 0.01. paint draws the panel and strip numbers through the cached
 * layer, keyed on the patched strips and the strip count, then draws the moving parts and meters
 * on top every time.
 */
#include "ui/rack/MixerComponent.h"

#include "engine/modules/utilities/Mixer.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include <cmath>

namespace rack
{
namespace
{
constexpr int stripWidth = 45;
constexpr int firstStripX = 8;
constexpr float meterThreshold = 0.01f;

// Mixer modules report their strip count through visibleChannels; any other module falls back to
// its visible input count.
int visibleStrips(const lw::Module& module)
{
    if (const auto* mixer = dynamic_cast<const lw::Mixer*>(&module))
        return mixer->visibleChannels();
    return module.visibleInputs();
}

// For example, channel 2 starts at 8 + 45 * 2 = 98.
int stripX(int channel)
{
    return firstStripX + stripWidth * channel;
}
} // namespace

MixerComponent::MixerComponent(lw::Module& m, PatchHost& patchHost) : ModuleComponent(m, patchHost)
{
}

void MixerComponent::layoutContents()
{
    const int w = getWidth();
    const int shown = visibleStrips(module);
    laidOutStrips = shown;
    closeBox = { w - 22, 6, 16, 16 };

    // Every channel is visited, not only the shown ones, so strips beyond the count get their
    // widgets hidden. Controls come three per channel: level at 3k, pan at 3k + 1 and mute at 3k +
    // 2, with input jack k.
    for (int k = 0; k < lw::Mixer::channels; ++k)
    {
        auto& level = controls[static_cast<size_t>(3 * k)];
        auto& pan = controls[static_cast<size_t>(3 * k + 1)];
        auto& mute = controls[static_cast<size_t>(3 * k + 2)];
        auto& input = inputs[static_cast<size_t>(k)];
        const bool visible = k < shown;
        for (auto* c : { &level, &pan, &mute })
        {
            // Strips draw no parameter names; paintPanel skips empty label bounds, and paintStrips
            // draws the channel numbers instead.
            c->labelBounds = {};
            if (c->slider != nullptr)
                c->slider->setVisible(visible);
            if (c->choice != nullptr)
                c->choice->setVisible(visible);
        }
        input.jack->setVisible(visible);
        const int x = stripX(k);
        // Hidden faders keep their length: JUCE works out a drag over a fader
        // with none as 0 / 0.
        level.slider->setBounds(x + 4, 70, 30, 168);
        // A hidden strip keeps its old mute, pan, jack and meter bounds; paintMeters skips its
        // meter by index, so the stale bounds are never drawn.
        if (! visible)
            continue;

        mute.choice->setBounds(x + 9, 50, 27, 17);
        meterBounds[static_cast<size_t>(k)] = { float(x + 35), 76.0f, 4.0f, 156.0f };
        pan.slider->setBounds(x + 1, 244, 43, 47);
        input.jack->setBounds(x + 10, 322, 24, 24);
        input.labelBounds = { x, 306, stripWidth, 14 };
    }

    // Left edge of the master section, 80 px in from the right edge.
    const int c = w - 80;
    auto& master = controls[static_cast<size_t>(lw::Mixer::masterParam)];
    master.labelBounds = {};
    master.slider->setBounds(w - 68, 70, 30, 168);
    meterBounds[lw::Mixer::leftMeter] = { float(c + 46), 76.0f, 4.0f, 156.0f };
    meterBounds[lw::Mixer::rightMeter] = { float(c + 53), 76.0f, 4.0f, 156.0f };

    // The input backing spans only the shown strips; with none shown it is empty and paintPanel
    // draws no backing.
    inputArea = { 4, 300, stripWidth * shown, 70 };
    outputArea = { c - 2, 300, 76, 70 };
    outputs[0].jack->setBounds(w - 73, 322, 24, 24);
    outputs[0].labelBounds = { c, 306, 38, 14 };
    outputs[1].jack->setBounds(w - 39, 322, 24, 24);
    outputs[1].labelBounds = { w - 46, 306, 38, 14 };
}

void MixerComponent::refresh()
{
    ModuleComponent::refresh();
    for (int i = 0; i < meterCount; ++i)
    {
        const float v = meterValue(i);
        auto& last = meterValues[static_cast<size_t>(i)];
        if (std::abs(v - last) > meterThreshold)
        {
            last = v;
            // The 2 px margin also covers the 1 px rounded backing that paintMeters draws around
            // the bar.
            repaint(meterBounds[static_cast<size_t>(i)].expanded(2.0f).getSmallestIntegerContainer());
        }
    }
}

// Which laid-out strips have their input patched: their numbers light up.
juce::uint64 MixerComponent::patchedStrips() const
{
    // Bit k is set when strip k's input has a cable.
    juce::uint64 patched = 0;
    for (int k = 0; k < laidOutStrips; ++k)
        if (module.inputs[static_cast<size_t>(k)] != nullptr)
            patched |= juce::uint64(1) << k;
    return patched;
}

void MixerComponent::paintStrips(juce::Graphics& g)
{
    const int w = getWidth();
    const auto patched = patchedStrips();
    g.setFont(uiFont(11.0f, juce::Font::bold));
    for (int k = 0; k < laidOutStrips; ++k)
    {
        const int x = stripX(k);
        // Patched strips are numbered in amber, the others in text colour at half alpha.
        g.setColour((patched >> k) & 1 ? theme::amber : theme::text.withAlpha(juce::uint8(0x80)));
        g.drawText(juce::String(k + 1), juce::Rectangle<int>(x, 32, stripWidth, 14), juce::Justification::centred);
        // A divider goes before every strip except the first.
        if (k > 0)
        {
            g.setColour(theme::rail);
            g.fillRect(x, 34, 1, 258);
        }
    }

    const int c = w - 80;
    g.setColour(theme::label);
    g.drawText("SUMME", juce::Rectangle<int>(c, 32, 72, 14), juce::Justification::centred);
    g.setColour(theme::outline);
    g.fillRect(c - 6, 34, 1, 258);
}

void MixerComponent::paintMeters(juce::Graphics& g)
{
    for (int i = 0; i < meterCount; ++i)
    {
        // Meter indices below the channel count belong to strips, so those past the laid-out count
        // are skipped; the master meters are always drawn.
        if (i < lw::Mixer::channels && i >= laidOutStrips)
            continue;
        const auto bar = meterBounds[static_cast<size_t>(i)];
        g.setColour(theme::dark);
        g.fillRoundedRectangle(bar.expanded(1.0f), 2.0f);
        const float level = juce::jlimit(0.0f, 1.0f, meterValue(i));
        if (level > 0.001f)
        {
            // Levels are shown in decibels, from -48 dB as empty to 0 dB as full: 0.5 gives about
            // -6 dB, so the fill is 42 / 48 * 156 ≈ 136 px. Anything below about -48 dB clamps to
            // an empty bar.
            const float db = 20.0f * std::log10(std::max(level, 1e-6f));
            const float fill = (std::max(db, -48.0f) + 48.0f) * bar.getHeight() / 48.0f;
            g.setGradientFill({ theme::green, 0.0f, bar.getBottom(), theme::orange, 0.0f, bar.getY(), false });
            g.fillRect(bar.withTop(bar.getBottom() - fill));
        }
    }
}

void MixerComponent::paint(juce::Graphics& g)
{
    // The patched-strip bits, times 16, and the laid-out strip count are combined into one look
    // value for the cached layer.
    paintLayered(g, patchedStrips() * 16 + static_cast<juce::uint64>(laidOutStrips),
                 [this](juce::Graphics& still)
                 {
                     paintPanel(still);
                     paintStrips(still);
                 });
    paintMovingParts(g);
    paintMeters(g);
}
} // namespace rack
