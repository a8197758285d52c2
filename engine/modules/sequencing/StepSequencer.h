#pragma once

#include "engine/modules/sequencing/StepClock.h"

#include <memory>

namespace lw
{
// Eight steps of pitch and gate, one per clock tick.
// Type "seq".
class StepSequencer : public Module
{
public:
    static constexpr int steps = 8;

    // Step k's pitch is firstStepParam + k and its gate firstGateParam + k.
    enum ParamId : int
    {
        firstStepParam,
        firstGateParam = firstStepParam + steps,
        lengthParam = firstGateParam + steps,
        gateLengthParam,
        snapParam,
        divisionParam,
        paramsLen
    };
    enum InputId : int
    {
        clockInput,
        resetInput,
        transposeInput,
        inputsLen
    };
    enum OutputId : int
    {
        voctOutput,
        gateOutput,
        endOutput,
        outputsLen
    };
    // Step k's lamp is firstStepMeter + k.
    enum MeterId : int
    {
        firstStepMeter,
        metersLen = firstStepMeter + steps
    };

    static ModuleSpec record();

    int32_t step = -1;
    int32_t endCount = 0;
    StepClock clock;

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "seq" type.
std::unique_ptr<Module> makeStepSequencer();
} // namespace lw
