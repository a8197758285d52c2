#pragma once

#include "engine/Module.h"

namespace lw
{
// The fixed output (type "output", id 0). It renders nothing: the engine
// mixes its two inputs.
class OutputModule : public Module
{
public:
    void process(const ProcessContext&) override {}
};

std::unique_ptr<Module> makeOutputModule();
void addOutputModule(std::vector<ModuleSpec>& list);
} // namespace lw
