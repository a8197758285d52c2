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
    list.push_back(echoSpec());
    list.push_back(reverbSpec());
    list.push_back(chorusSpec());
    list.push_back(phaserSpec());
    list.push_back(overdriveSpec());
    list.push_back(wavefolderSpec());
    list.push_back(bitcrusherSpec());
    list.push_back(ringModulatorSpec());
    list.push_back(compressorSpec());
}
} // namespace lw
