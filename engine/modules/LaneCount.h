#pragma once

// How many voice lanes a loop over voice lanes runs. When to use: a per-sample
// recursion in voice lanes (see filters/VoiceLanes.h) with selects in it, such
// as a non-finite check: unrolled over a fixed eight voices the selects become
// branches and the voices scalar code; a count the compiler cannot see keeps
// the loop, which then vectorises.

namespace lw
{
// `voices` rounded up to whole vectors of `width` lanes (4 doubles or 8 floats).
constexpr int laneCount(int voices, int width)
{
    return (voices + width - 1) / width * width;
}
} // namespace lw
