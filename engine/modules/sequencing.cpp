#include "engine/ModuleSpec.h"

namespace lw
{
void addSequencingModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
