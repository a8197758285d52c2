#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"
#include "engine/ModuleSpec.h"
#include "engine/dsp/GateDetector.h"
#include "engine/dsp/Xorshift.h"

#include <cstdint>
#include <memory>

namespace lw
{
// Holds its input at each trigger, per voice, with a glide towards the new
// value. Its own white noise is both a source to sample and an output.
// Type "sh".
class SampleHold : public Module
{
public:
    enum ParamId : int
    {
        slewParam,
        scaleParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        trigInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        noiseOutput,
        outputsLen
    };
    enum MeterId : int
    {
        triggerMeter,
        metersLen
    };

    static ModuleSpec record();

    float held[maxVoices] = {};
    // Double, so that a long glide arrives at its value instead of stalling
    // short of it.
    double smoothed[maxVoices] = {};
    GateDetector trigHigh[maxVoices];
    Xorshift rng { 0x9e3779b9u };

    void process(const ProcessContext& context) override;

private:
    Memo<2> glideCoefficient;

    void render(const ProcessContext& context);
    void glideVoices(double glide, double scale, int voices, int numSamples);
};

// The factory of the "sh" type.
std::unique_ptr<Module> makeSampleHold();
} // namespace lw
