#include "engine/OutputModule.h"

namespace lw
{
std::unique_ptr<Module> makeOutputModule()
{
    return std::make_unique<OutputModule>();
}

void addOutputModule(std::vector<ModuleSpec>& list)
{
    ModuleSpec s;
    s.id = "output";
    s.name = "Ausgang";
    s.description = "Fester Stereo-Ausgang des Instruments.";
    s.category = system;
    s.width = 10;
    s.inputs = { PortSpec("l", "L / Mono", "", -1), PortSpec("r", "R", "Frei: wie L", -1) };
    s.factory = makeOutputModule;
    list.push_back(s);
}
} // namespace lw
