#pragma once

// An 8 × 8 block of floats turned over, rows into columns. When to use: moving
// eight samples at a time between rows (one per voice, one per comb) and lanes
// (one vector per sample), the layout in which one step of a serial recursion
// serves all eight at once. Two forms, each the faster where it is used: rows
// in memory to lanes in memory in 4 × 4 blocks, and row vectors held in
// registers with 8-wide shuffles (the reverb's combs; there the 4 × 4 blocks
// cost a fifth more).

#include "engine/Compiler.h"
#include "engine/Signal.h"

#include <cstring>

namespace lw
{
typedef float LaneQuad __attribute__((vector_size(16)));

// Four quads turned over in registers: c[j][i] = r[i][j].
LW_INLINE void transpose4(const LaneQuad* r, LaneQuad* c)
{
    const LaneQuad t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const LaneQuad t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const LaneQuad t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const LaneQuad t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    c[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    c[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    c[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

LW_INLINE void transpose4(const float* const* from, int column, float* to, int toStride)
{
    LaneQuad r[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&r[i], from[i] + column, sizeof(LaneQuad));
    LaneQuad c[4];
    transpose4(r, c);
    for (int j = 0; j < 4; ++j)
        std::memcpy(to + j * toStride, &c[j], sizeof(LaneQuad));
}

// Eight rows of eight floats turned into eight columns: to[j * toStride + i] =
// from[i][j]. Done as four 4 × 4 blocks in registers, which serve both the plain
// x86-64 build and the AVX2 one; the plain loops do not vectorise at the
// engine's optimisation level. `from` and `to` must not overlap.
LW_INLINE void transpose8(const float* const* from, float* to, int toStride)
{
    transpose4(from, 0, to, toStride);
    transpose4(from, 4, to + 4 * toStride, toStride);
    transpose4(from + 4, 0, to + 4, toStride);
    transpose4(from + 4, 4, to + 4 * toStride + 4, toStride);
}

// Eight row vectors turned over in registers, o[j][i] = r[i][j]: the usual
// unpack, shuffle and swap-halves transpose. `r` and `o` must not overlap.
LW_INLINE void transpose8(const RowVector* r, RowVector* o)
{
    const RowVector t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const RowVector t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const RowVector t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const RowVector t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const RowVector t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const RowVector t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const RowVector t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const RowVector t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const RowVector u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const RowVector u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const RowVector u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const RowVector u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const RowVector u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const RowVector u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const RowVector u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const RowVector u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    o[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    o[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    o[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    o[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    o[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    o[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    o[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    o[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

} // namespace lw
