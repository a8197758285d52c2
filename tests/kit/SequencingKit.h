#pragma once

// Reads pulse trains as edge times and run lengths, and makes them.

#include "tests/kit/ModuleTestKit.h"

#include <functional>
#include <vector>

namespace lwtest
{
// Indices where a gate or pulse signal turns on (crosses to 1 V or more).
inline std::vector<long> risingEdges(const Samples& s, long offset = 0)
{
    std::vector<long> edges;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 1.0f && (i == 0 || s[i - 1] < 1.0f))
            edges.push_back(static_cast<long>(i) + offset);
    return edges;
}

// Lengths of the high runs that start at each rising edge.
inline std::vector<long> highRuns(const Samples& s)
{
    std::vector<long> runs;
    for (long start : risingEdges(s))
    {
        size_t end = static_cast<size_t>(start);
        while (end < s.size() && s[end] >= 1.0f)
            ++end;
        runs.push_back(static_cast<long>(end) - start);
    }
    return runs;
}

// Differences between neighbouring sample indices.
inline std::vector<long> spacings(const std::vector<long>& indices)
{
    std::vector<long> d;
    for (size_t i = 1; i < indices.size(); ++i)
        d.push_back(indices[i] - indices[i - 1]);
    return d;
}

// Values of `s` at the given sample indices.
inline std::vector<float> valuesAt(const Samples& s, const std::vector<long>& indices)
{
    std::vector<float> values;
    for (long i : indices)
        values.push_back(s[static_cast<size_t>(i)]);
    return values;
}

// A pulse train: 10 V for `width` samples every `spacing` samples, first at `first`.
inline std::function<float(long)> pulseTrain(long spacing, long width = 1, long first = 0)
{
    return [=](long t) { return t >= first && (t - first) % spacing < width ? 10.0f : 0.0f; };
}
} // namespace lwtest
