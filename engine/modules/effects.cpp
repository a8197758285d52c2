#include "engine/ModuleSpec.h"

namespace lw
{
void addEffectModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
