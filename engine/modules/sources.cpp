#include "engine/ModuleSpec.h"

namespace lw
{
void addSourceModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
