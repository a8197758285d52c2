#include "engine/ModuleSpec.h"

namespace lw
{
void addModulationModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
