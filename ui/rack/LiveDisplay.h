#pragma once

#include "engine/Module.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace rack
{
// A small screen on a module panel. The panel asks it on every refresh
// whether what it shows has changed and repaints it only then.
class LiveDisplay : public juce::Component
{
public:
    LiveDisplay();
    virtual bool needsRepaint() = 0;

    // The frame and grid, which never move; set by a panel that draws them
    // into its cached layer, so that the display paints only what it shows.
    void paintStillParts(juce::Graphics& g) const;
    void setStillPartsCached(bool cached) { stillPartsCached = cached; }

protected:
    // Called first by every paint.
    void paintBackground(juce::Graphics& g) const;

private:
    bool stillPartsCached = false;
};

// The display the module type's record names; null for none, or a scope kind on a
// module that is not a scope.
std::unique_ptr<LiveDisplay> makeLiveDisplay(lw::Module& module);
} // namespace rack
