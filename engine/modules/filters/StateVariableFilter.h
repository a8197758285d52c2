#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// 12 dB state-variable filter with low-pass, band-pass, high-pass and notch at once.
class StateVariableFilter : public Module
{
public:
    float state[maxVoices][2] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

std::unique_ptr<Module> makeStateVariableFilter();
ModuleSpec makeStateVariableFilterSpec();
} // namespace lw
