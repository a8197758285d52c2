#pragma once

// Helpers for the tests of tuned delay loops (comb, plucked string): every
// voice of an output rendered in uneven pieces.

#include "tests/kit/ModuleTestKit.h"

#include <string>
#include <vector>

namespace lwtest
{
// `total` samples of the first `voices` voices of an output, rendered in the
// uneven pieces of renderInPieces and joined, one row per voice.
inline std::vector<Samples> renderVoicesInPieces(ModuleHarness& h, long total, int voices, const std::string& port)
{
    std::vector<Samples> joined(static_cast<size_t>(voices));
    renderInPieces(total,
                   [&](long n)
                   {
                       h.render(n);
                       for (int v = 0; v < voices; ++v)
                       {
                           const Samples part = h.output(port, v);
                           joined[static_cast<size_t>(v)].insert(joined[static_cast<size_t>(v)].end(), part.begin(), part.end());
                       }
                   });
    return joined;
}
} // namespace lwtest
