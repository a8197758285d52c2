#pragma once

#include "ui/rack/ModuleComponent.h"

#include <array>

namespace rack
{
// The mixer's panel: channel strips that appear as channels get patched, a
// master section after the last strip, and fourteen level meters.
class MixerComponent : public ModuleComponent
{
public:
    static constexpr int meterCount = 14;

    MixerComponent(lw::Module& module, PatchHost& host);

    void paint(juce::Graphics& g) override;
    void refresh() override;
    void layoutContents() override;

    const std::array<juce::Rectangle<float>, meterCount>& getMeterBounds() const { return meterBounds; }

private:
    std::array<juce::Rectangle<float>, meterCount> meterBounds {};
    std::array<float, meterCount> meterValues {};
    // The strips the last layout placed: during a cable drag the live count
    // runs ahead of the layout until the next sync.
    int laidOutStrips = 0;

    juce::uint64 patchedStrips() const;
    void paintStrips(juce::Graphics& g);
    void paintMeters(juce::Graphics& g);
};
} // namespace rack
