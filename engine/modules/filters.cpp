#include "engine/ModuleSpec.h"
#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/modules/filters/LadderFilter.h"
#include "engine/modules/filters/StateVariableFilter.h"

namespace lw
{
void addFilterModules(std::vector<ModuleSpec>& list)
{
    list.push_back(makeStateVariableFilterSpec());
    list.push_back(makeLadderFilterSpec());
    list.push_back(makeCombFilterSpec());
    list.push_back(makeEqualizerSpec());
}
} // namespace lw
