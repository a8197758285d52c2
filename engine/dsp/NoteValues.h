#pragma once

// Note values of the host tempo ("1/8T", "1/4.") and their lengths. When to
// use: a choice of note values (echo, LFO, clock): keep the names in one list,
// count them from it and parse it into a table at load, so the audio thread
// only looks lengths up.

#include <array>
#include <cstddef>
#include <string>

namespace lw
{
// Length of a note value such as "1/8T" in quarter notes. Allocation-free: the
// audio thread calls it.
double parseDivision(const std::string& text);
double parseDivision(const char* text);

// parseDivision of every entry of a list of note values, for tables built once
// at load instead of on the audio thread.
template <size_t count>
std::array<double, count> parseDivisions(const char* const (&names)[count])
{
    std::array<double, count> beats {};
    for (size_t k = 0; k < count; ++k)
        beats[k] = parseDivision(names[k]);
    return beats;
}
} // namespace lw
