/*
 * Registers the nine effect module types by appending each one's ModuleSpec, built by that type's
 * static record(), to the caller's list, in the order of the calls below.
 */
#include "engine/ModuleSpec.h"
#include "engine/modules/effects/Bitcrusher.h"
#include "engine/modules/effects/Chorus.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/modules/effects/Echo.h"
#include "engine/modules/effects/Overdrive.h"
#include "engine/modules/effects/Phaser.h"
#include "engine/modules/effects/Reverb.h"
#include "engine/modules/effects/RingModulator.h"
#include "engine/modules/effects/Wavefolder.h"

namespace lw
{
// Appends without clearing the list or looking for an existing entry, so a second call on the same
// list adds every spec again.
void addEffectModules(std::vector<ModuleSpec>& list)
{
    list.push_back(Echo::record());
    list.push_back(Reverb::record());
    list.push_back(Chorus::record());
    list.push_back(Phaser::record());
    list.push_back(Overdrive::record());
    list.push_back(Wavefolder::record());
    list.push_back(Bitcrusher::record());
    list.push_back(RingModulator::record());
    list.push_back(Compressor::record());
}
} // namespace lw
