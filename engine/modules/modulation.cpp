/*
 * Adds the specs of the six modulation module types to the caller's list, after any entries it
 * already holds, in the order of the calls below.
 */
#include "engine/ModuleSpec.h"
#include "engine/modules/modulation/Adsr.h"
#include "engine/modules/modulation/EnvelopeFollower.h"
#include "engine/modules/modulation/Lfo.h"
#include "engine/modules/modulation/Macros.h"
#include "engine/modules/modulation/SampleHold.h"
#include "engine/modules/modulation/Slew.h"

namespace lw
{
void addModulationModules(std::vector<ModuleSpec>& list)
{
    list.push_back(Adsr::record());
    list.push_back(Lfo::record());
    list.push_back(SampleHold::record());
    list.push_back(Slew::record());
    list.push_back(EnvelopeFollower::record());
    list.push_back(Macros::record());
}
} // namespace lw
