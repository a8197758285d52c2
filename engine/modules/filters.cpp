/*
 * Appends the records of the four filter modules to the list, in this fixed order: state-variable,
 * ladder, comb, equalizer.
 */
#include "engine/ModuleSpec.h"
#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/modules/filters/LadderFilter.h"
#include "engine/modules/filters/StateVariableFilter.h"

namespace lw
{
void addFilterModules(std::vector<ModuleSpec>& list)
{
    list.push_back(StateVariableFilter::record());
    list.push_back(LadderFilter::record());
    list.push_back(CombFilter::record());
    list.push_back(Equalizer::record());
}
} // namespace lw
