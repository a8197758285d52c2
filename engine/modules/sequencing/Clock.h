#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// Pulse trains in five note values from its own tempo or the host's
// transport, plus a pulse at every start and restart.
class Clock : public Module
{
public:
    enum ParamId : int
    {
        bpmParam,
        sourceParam,
        runParam,
        pwParam,
        paramsLen
    };
    enum InputId : int
    {
        resetInput,
        inputsLen
    };
    enum OutputId : int
    {
        x1Output,
        x2Output,
        x4Output,
        d2Output,
        d4Output,
        resetOutput,
        outputsLen
    };
    enum MeterId : int
    {
        beatMeter,
        metersLen
    };

    static ModuleSpec record();

    double phase = 0.0;
    bool wasRunning = false;
    int32_t resetPulse = 0;
    GateDetector resetHigh;

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "clock" type.
std::unique_ptr<Module> makeClock();
} // namespace lw
