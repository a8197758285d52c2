#include "engine/ModuleSpec.h"
#include "engine/modules/utilities/Attenuverter.h"
#include "engine/modules/utilities/Crossfader.h"
#include "engine/modules/utilities/CvMixer.h"
#include "engine/modules/utilities/Mixer.h"
#include "engine/modules/utilities/Scope.h"
#include "engine/modules/utilities/Vca.h"

namespace lw
{
void addUtilityModules(std::vector<ModuleSpec>& list)
{
    list.push_back(mixerSpec());
    list.push_back(vcaSpec());
    list.push_back(attenuverterSpec());
    list.push_back(cvMixerSpec());
    list.push_back(crossfaderSpec());
    list.push_back(scopeSpec());
}
} // namespace lw
