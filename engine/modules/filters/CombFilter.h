#pragma once

#include "engine/DelayLine.h"
#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// Tuned feedback comb: rings at the played note's pitch.
class CombFilter : public Module
{
public:
    DelayLine lines[maxVoices];
    float damping[maxVoices] = {};

    void prepare(float newSampleRate) override;
    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeCombFilter();
ModuleSpec makeCombFilterSpec();
} // namespace lw
