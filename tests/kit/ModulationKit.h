#pragma once

// Helpers for the tests of the modulation modules.

#include <functional>

namespace lwtest
{
// A step from `before` to `after` at sample `at`, on every voice.
inline std::function<float(int, long)> stepAt(long at, float before, float after)
{
    return [=](int, long t) { return t < at ? before : after; };
}
} // namespace lwtest
