#pragma once

#include "engine/Compiler.h"

#include <cstdint>

namespace lw
{
constexpr int maxVoices = 8;
constexpr int subBlockSize = 32;
// Host macro parameters, read by the macro module.
constexpr int macroCount = 8;

// Samples a row loop covers in a sub-block of numSamples: whole vectors of 8,
// so a short sub-block costs about its share of a full one. Samples past
// numSamples are computed from whatever the rows hold and read by nobody.
constexpr int rowLength(int numSamples)
{
    return (numSamples + 7) & ~7;
}

// The buffer behind one output jack: up to eight voices of one sub-block.
// Rows start on a vector boundary, so no full-width load or store of a row
// straddles a cache line.
struct Signal
{
    int32_t voices = 1;
    alignas(32) float data[maxVoices][subBlockSize] = {};
};

// Eight samples of a row as one vector. When to use: loops that keep running
// values (peaks, sums over voices) in registers across voices, where a plain
// loop would not stay vectorised. Rows of a Signal, the silent row and
// alignas(32) locals start on a vector boundary. GCC and Clang vector types.
typedef float RowVector __attribute__((vector_size(32), may_alias));
typedef int32_t RowVectorBits __attribute__((vector_size(32), may_alias));

LW_INLINE const RowVector& rowVector(const float* row, int s)
{
    return *reinterpret_cast<const RowVector*>(__builtin_assume_aligned(row + s, 32));
}

LW_INLINE RowVector& rowVector(float* row, int s)
{
    return *reinterpret_cast<RowVector*>(__builtin_assume_aligned(row + s, 32));
}

struct Transport
{
    double bpm = 120.0;
    bool playing = false;
    bool ppqValid = false;
    double ppq = 0.0;
};

struct MidiEvent
{
    int32_t sampleOffset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct ProcessContext
{
    float sampleRate = 48000.0f;
    float invSampleRate = 1.0f / 48000.0f;
    int32_t numSamples = 0;
    int32_t voices = 1;
    const Signal* pitch = nullptr;
    const Signal* gate = nullptr;
    const Signal* velocity = nullptr;
    const Signal* pressure = nullptr;
    const Signal* gateLevel = nullptr;
    // Every row of `pitch` and `gate` holds one value for the whole sub-block
    // (the engine's keyboard), so modules need not look.
    bool keyRowsSteady = false;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    double bpm = 120.0;
    bool playing = false;
    bool ppqValid = false;
    double ppq = 0.0;
    double ppqPerSample = 0.0;
    const int32_t* heldNotes = nullptr;
    int32_t heldNoteCount = 0;
    const float* macros = nullptr;
};
} // namespace lw
