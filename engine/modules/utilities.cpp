#include "engine/ModuleSpec.h"

namespace lw
{
void addUtilityModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
