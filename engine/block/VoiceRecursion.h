#pragma once

// A per-sample recursion run for every voice of a sub-block, one input row in
// and one output row out per voice. When to use: one-pole followers, glides and
// other per-voice states whose step has selects in it (a comparison, a
// non-finite check).

#include "engine/Compiler.h"
#include "engine/block/Lanes.h"
#include "engine/Signal.h"

namespace lw
{
// Below this many voices a serial run per voice is cheaper than the lane
// transposes and a lane loop whose states stay in memory.
constexpr int fewestLaneVoices = 4;

// `voices` rounded up to whole vectors of `width` lanes. Unrolled over a fixed
// eight voices, a step's selects become branches and the voices scalar code; a
// count the compiler cannot see keeps the loop, which then vectorises.
constexpr int laneCount(int voices, int width)
{
    return (voices + width - 1) / width * width;
}

// out.data[v][s] = step(states[v], in[v][s]) for the first numSamples samples of
// every voice below `voices`; in[] holds a row for each of the eight lanes
// (silence above the voice count, see laneRows). Rows of `out` above the voice
// count may receive throwaway values; states above it are left alone.
template <typename State, typename Step>
LW_INLINE void runVoices(const float* const* in, Signal& out, State* states, int voices, int numSamples, Step step)
{
    if (voices < fewestLaneVoices)
    {
        for (int v = 0; v < voices; ++v)
        {
            State state = states[v];
            const float* x = in[v];
            float* y = out.data[v];
            for (int s = 0; s < numSamples; ++s)
                y[s] = step(state, x[s]);
            states[v] = state;
        }
        return;
    }
    // In voice lanes one step of the recursion serves every voice.
    alignas(32) float lanes[subBlockSize][maxVoices];
    rowsToLanes(in, lanes, numSamples);
    alignas(32) State lane[maxVoices];
    for (int v = 0; v < maxVoices; ++v)
        lane[v] = v < voices ? states[v] : State {};
    const int used = laneCount(voices, static_cast<int>(32 / sizeof(State)));
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < used; ++v)
            lanes[s][v] = step(lane[v], lanes[s][v]);
    lanesToSignal(lanes, out, numSamples);
    for (int v = 0; v < voices; ++v)
        states[v] = lane[v];
}
} // namespace lw
