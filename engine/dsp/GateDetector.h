#pragma once

// Gate levels and edge detection. When to use: any input that reads a gate,
// trigger or clock.

namespace lw
{
constexpr float gateOnLevel = 1.0f;
constexpr float gateOffLevel = 0.5f;
constexpr float gateHigh = 10.0f;

// Schmitt trigger: on at 1 V or more, off at 0.5 V or less, holds in between.
struct GateDetector
{
    bool on = false;

    // Returns true on a rising edge.
    bool update(float value)
    {
        if (! on)
        {
            if (value >= gateOnLevel)
            {
                on = true;
                return true;
            }
        }
        else if (value <= gateOffLevel)
        {
            on = false;
        }
        return false;
    }
};
} // namespace lw
