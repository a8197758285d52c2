#pragma once

#include "engine/Module.h"

#include <memory>
#include <string>
#include <vector>

namespace lw
{
// Semitone offsets above the root, ascending from 0.
struct Scale
{
    const char* name;
    int count;
    float offsets[12];
};

constexpr int scaleCount = 9;

// Constant data: nothing is built on the audio thread.
constexpr Scale scaleTable[scaleCount] = {
    { "Chromatisch", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Dur", 7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "Moll", 7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "Dorisch", 7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "Mixolydisch", 7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "Pentatonik Dur", 5, { 0, 2, 4, 7, 9 } },
    { "Pentatonik Moll", 5, { 0, 3, 5, 7, 10 } },
    { "Blues", 6, { 0, 3, 5, 6, 7, 10 } },
    { "Ganzton", 6, { 0, 2, 4, 6, 8, 10 } },
};

const std::vector<std::string>& scaleNames();

// Snaps a pitch to a scale on a root and transposes it; triggers on each new tone.
// Type "quant".
class Quantizer : public Module
{
public:
    enum ParamId : int
    {
        scaleParam,
        rootParam,
        transposeParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        trigOutput,
        outputsLen
    };

    static ModuleSpec record();

    float lastPitch[maxVoices] = {};
    // The last input each voice snapped and its result, and the knob settings
    // they were snapped with: a held input needs no new search.
    float snappedInput[maxVoices] = {};
    float snappedPitch[maxVoices] = {};
    bool snapped[maxVoices] = {};
    int snapScale = -1;
    float snapRoot = 0.0f, snapTranspose = 0.0f;
    int32_t changeCount[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
    void pulseChanges(int voices, int numSamples, int32_t pulse);
};

// The factory of the "quant" type.
std::unique_ptr<Module> makeQuantizer();
} // namespace lw
