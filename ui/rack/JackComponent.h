#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace rack
{
class PatchHost;

// One socket: forwards every gesture to the host and paints itself from the
// host's answers (drop-target ring, cable colour).
class JackComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    JackComponent(PatchHost& host, int moduleId, bool isOutput, int port);

    const int moduleId;
    const bool isOutput;
    const int port;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The plug body and hole, which only the owning panel's layer changes; set
    // by a panel that draws them into its cached layer, so that the jack
    // itself paints only its rings and hover outline.
    void paintStillParts(juce::Graphics& g) const;
    void setStillPartsCached(bool cached) { stillPartsCached = cached; }

private:
    PatchHost& host;
    bool hovered = false;
    bool stillPartsCached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JackComponent)
};
} // namespace rack
