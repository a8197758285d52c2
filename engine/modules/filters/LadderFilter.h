#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// 24 dB four-pole ladder with saturation in its feedback loop.
class LadderFilter : public Module
{
public:
    float stage[maxVoices][4] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

std::unique_ptr<Module> makeLadderFilter();
ModuleSpec makeLadderFilterSpec();
} // namespace lw
