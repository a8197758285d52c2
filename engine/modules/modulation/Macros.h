#pragma once

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// The eight host macros as control voltages of 0 to 10 V. Its knobs are bound
// to the host parameters; process reads only the values the context carries.
class Macros : public Module
{
public:
    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeMacros();
ModuleSpec makeMacrosSpec();
} // namespace lw
