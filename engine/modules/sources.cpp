#include "engine/ModuleSpec.h"
#include "engine/modules/sources/Noise.h"
#include "engine/modules/sources/PluckedString.h"
#include "engine/modules/sources/Vco.h"

namespace lw
{
void addSourceModules(std::vector<ModuleSpec>& list)
{
    list.push_back(makeVcoSpec());
    list.push_back(makeNoiseSpec());
    list.push_back(makePluckedStringSpec());
}
} // namespace lw
