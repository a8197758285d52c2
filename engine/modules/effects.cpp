#include "engine/ModuleSpec.h"
#include "effects/Bitcrusher.h"
#include "effects/Chorus.h"
#include "effects/Compressor.h"
#include "effects/Echo.h"
#include "effects/Overdrive.h"
#include "effects/Phaser.h"
#include "effects/Reverb.h"
#include "effects/RingModulator.h"
#include "effects/Wavefolder.h"

namespace lw
{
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
