/*
 * Registers the fixed output module: its spec puts it in the system category at width 10 with two
 * inputs, and a factory builds instances.
 */
#include "engine/OutputModule.h"

#include "engine/ModuleRecord.h"

namespace lw
{
ModuleSpec OutputModule::record()
{
    // The enum values leftInput and rightInput tie each PortSpec to the input the engine mixes.
    return moduleRecord<OutputModule>("output", "Ausgang", "Fester Stereo-Ausgang des Instruments.")
        .category(system)
        .width(10)
        .input(leftInput, PortSpec("l", "L / Mono"))
        .input(rightInput, PortSpec("r", "R", "Frei: wie L"));
}

std::unique_ptr<Module> makeOutputModule()
{
    return makeModule<OutputModule>();
}

void addOutputModule(std::vector<ModuleSpec>& list)
{
    list.push_back(OutputModule::record());
}
} // namespace lw
