#include "engine/ModuleSpec.h"

namespace lw
{
void addFilterModules(std::vector<ModuleSpec>& list)
{
    (void) list;
}
} // namespace lw
