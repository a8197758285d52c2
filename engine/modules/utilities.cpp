/*
 * Appends one spec for each utility module type to the caller's list, after anything it already
 * holds; the order of the pushes here is the order these types take in the list.
 */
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
    list.push_back(Mixer::record());
    list.push_back(Vca::record());
    list.push_back(Attenuverter::record());
    list.push_back(CvMixer::record());
    list.push_back(Crossfader::record());
    list.push_back(Scope::record());
}
} // namespace lw
