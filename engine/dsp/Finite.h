#pragma once

// Guards against non-finite values. When to use: a state or a value from
// outside (a host parameter, a feedback memory) that must never stay poisoned.

#include <cmath>

namespace lw
{
inline bool isFinite(float value)
{
    return std::isfinite(value);
}

// A non-finite value becomes the fallback; for states that must never stay poisoned.
inline float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace lw
