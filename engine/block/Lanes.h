#pragma once

// Voice lanes: a sub-block of up to eight voices laid out [sample][voice], so
// that one step of a serial recursion (a filter's states) serves every voice in
// one vector. When to use: per-voice recursions that cannot run across samples.
// Lanes of voices at or above the count hold silence and compute throwaway values.

#include "engine/Compiler.h"
#include "engine/Signal.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/block/Transpose.h"

#include <algorithm>
#include <cstring>

namespace lw
{
// Rows [voice][sample], one pointer per voice, to lanes for the first
// numSamples samples (whole vectors of 8).
LW_INLINE void rowsToLanes(const float* const* rows, float (*lanes)[maxVoices], int numSamples)
{
    for (int b = 0; b < rowLength(numSamples); b += 8)
    {
        const float* from[maxVoices]
            = { rows[0] + b, rows[1] + b, rows[2] + b, rows[3] + b, rows[4] + b, rows[5] + b, rows[6] + b, rows[7] + b };
        transpose8(from, lanes[b], maxVoices);
    }
}

// The rows of every lane of an input: voices at or above `voices` read silence.
LW_INLINE void laneRows(const Signal* buffer, int voices, const float** rows)
{
    inputRows(buffer, voices, rows);
    for (int v = voices; v < maxVoices; ++v)
        rows[v] = silentRow();
}

// One input of every voice in lanes; voices at or above `voices` read silence.
// When every voice holds one value for the sub-block (an envelope at rest, a
// held key) only row 0 is filled, and `row(s)` gives it for every sample.
struct InputLanes
{
    alignas(32) float at[subBlockSize][maxVoices];
    bool steady = true;

    LW_INLINE const float* row(int s) const { return at[steady ? 0 : s]; }
};

// `rowsSteady`: the rows are known to hold one value each (the keyboard's).
LW_INLINE void fillLanes(InputLanes& lanes, const Signal* buffer, int voices, int numSamples, bool rowsSteady = false)
{
    // An unpatched input is silence in every lane, known without a look at its rows.
    if (buffer == nullptr)
    {
        lanes.steady = true;
        std::fill(lanes.at[0], lanes.at[0] + maxVoices, 0.0f);
        return;
    }
    const float* rows[maxVoices];
    laneRows(buffer, voices, rows);
    bool steady = true;
    if (! rowsSteady)
        for (int v = 0; v < maxVoices; ++v)
            steady = steady && isConstant(rows[v], numSamples);
    lanes.steady = steady;
    if (steady)
        for (int v = 0; v < maxVoices; ++v)
            lanes.at[0][v] = rows[v][0];
    else
        rowsToLanes(rows, lanes.at, numSamples);
}

// A steady input's row 0 copied to rows 1 to `rows` - 1, so they can be read
// like a moving input's; `row(s)` reads the same as before.
LW_INLINE void spreadLanes(InputLanes& lanes, int rows)
{
    if (lanes.steady)
        for (int s = 1; s < rows; ++s)
            std::copy(lanes.at[0], lanes.at[0] + maxVoices, lanes.at[s]);
}

// Lanes back to rows [voice][sample], all eight: rows above the voice count
// receive throwaway values no reader sees.
LW_INLINE void lanesToRows(const float (*lanes)[maxVoices], float (*rows)[subBlockSize], int numSamples)
{
    for (int b = 0; b < rowLength(numSamples); b += 8)
    {
        const float* from[maxVoices]
            = { lanes[b], lanes[b + 1], lanes[b + 2], lanes[b + 3], lanes[b + 4], lanes[b + 5], lanes[b + 6], lanes[b + 7] };
        transpose8(from, rows[0] + b, subBlockSize);
    }
}

// The same into an output's rows.
LW_INLINE void lanesToSignal(const float (*lanes)[maxVoices], Signal& out, int numSamples)
{
    lanesToRows(lanes, out.data, numSamples);
}
} // namespace lw
