#pragma once

#include "StepClock.h"

#include <memory>

namespace lw
{
// Eight steps of pitch and gate, one per clock tick.
class StepSequencer : public Module
{
public:
    int32_t step = -1;
    int32_t endCount = 0;
    StepClock clock;

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeStepSequencer();
ModuleSpec stepSequencerSpec();
} // namespace lw
