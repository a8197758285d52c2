#pragma once

#include "engine/PatchData.h"
#include "plugin/EditorLimits.h"

#include <juce_core/juce_core.h>

// Rack measures in pixels at zoom 1, shared by the rack view and its content.
namespace rack::geometry
{
using lw::gridStep;
constexpr int panelHeight = 380;
constexpr int rowPitch = 392;
constexpr int topMargin = 8;
constexpr int outputPanelWidth = 176;
constexpr int outputGap = 8;
constexpr int scrollBarThickness = 10;
constexpr int freeRoomRight = 900;
constexpr int freeRoomBelow = 400;
constexpr float minZoom = lw::editorLimits::minZoom;
constexpr float maxZoom = lw::editorLimits::maxZoom;
constexpr float minAutoZoom = 0.5f;
constexpr float maxAutoZoom = 1.25f;
constexpr int refreshPeriodMs = 33;
// Time per refresh for drawing anew the panel layers a zoom step left resampled.
constexpr double layerRedrawBudgetMs = 6.0;
constexpr int autoScrollBorder = 30;
constexpr int autoScrollSpeed = 12;
// In area pixels, whatever the zoom.
constexpr float jackHitRadius = 18.0f;

inline int rowTop(int row)
{
    return row * rowPitch + topMargin;
}

// The nearest grid line (halves to even, as juce::roundToInt rounds).
inline int snapToGrid(float x)
{
    return juce::roundToInt(x / static_cast<float>(gridStep)) * gridStep;
}
} // namespace rack::geometry
