#pragma once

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
