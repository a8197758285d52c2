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
    list.push_back(makeAdsrSpec());
    list.push_back(makeLfoSpec());
    list.push_back(makeSampleHoldSpec());
    list.push_back(makeSlewSpec());
    list.push_back(makeEnvelopeFollowerSpec());
    list.push_back(makeMacrosSpec());
}
} // namespace lw
