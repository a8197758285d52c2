#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// |a - b| > 1e-6: whether a cached parameter value has moved.
bool changed(float a, float b);

// Three-band equalizer: low shelf, sweepable mid peak, high shelf.
// Type "eq".
// Shelf and peak biquads from R. Bristow-Johnson's "Audio EQ Cookbook".
class Equalizer : public Module
{
public:
    enum ParamId : int
    {
        lowParam,
        highParam,
        midParam,
        midfreqParam,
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
        outputsLen
    };

    static ModuleSpec record();

    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
    };

    Biquad bands[maxVoices][3];
    float lastLow = 1e9f, lastMid = 0.0f, lastMidFreq = 0.0f, lastHigh = 0.0f;
    // The rate the coefficients were made for: a new rate moves every band.
    float lastRate = 0.0f;

    void process(const ProcessContext& context) override;

private:
    void render(int numSamples, int voices);
};

// The factory of the "eq" type.
std::unique_ptr<Module> makeEqualizer();
} // namespace lw
