#pragma once

#include "engine/Module.h"
#include "engine/ModuleSpec.h"
#include "engine/dsp/GateDetector.h"
#include "engine/dsp/Xorshift.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lw
{
// One monophonic low-frequency oscillator with five simultaneous shapes,
// free running or locked to the host's tempo and position.
class Lfo : public Module
{
public:
    enum ParamId : int
    {
        rateParam,
        syncParam,
        polarityParam,
        pwParam,
        paramsLen
    };
    enum InputId : int
    {
        rateInput,
        resetInput,
        inputsLen
    };
    enum OutputId : int
    {
        sinOutput,
        triOutput,
        sawOutput,
        sqrOutput,
        rndOutput,
        outputsLen
    };
    enum MeterId : int
    {
        sineMeter,
        metersLen
    };

    static ModuleSpec record();

    double phase = 0.0;
    float randomValue = 0.0f;
    GateDetector resetHigh;
    Xorshift rng;

    void process(const ProcessContext& context) override;

private:
    // The phase and the random value at each sample, serially.
    void advance(const ProcessContext& context, float* phases, float* randoms);
    void render(const ProcessContext& context, const float* phases, const float* randoms);
};

// The note values of the tempo mode; entry 0 runs free.
const std::vector<std::string>& lfoDivisions();

// The factory of the "lfo" type.
std::unique_ptr<Module> makeLfo();
} // namespace lw
