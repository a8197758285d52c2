#include "engine/ModuleSpec.h"
#include "sequencing/Arpeggiator.h"
#include "sequencing/Clock.h"
#include "sequencing/MidiToCv.h"
#include "sequencing/Quantizer.h"
#include "sequencing/StepSequencer.h"

namespace lw
{
void addSequencingModules(std::vector<ModuleSpec>& list)
{
    list.push_back(midiToCvSpec());
    list.push_back(clockSpec());
    list.push_back(stepSequencerSpec());
    list.push_back(arpeggiatorSpec());
    list.push_back(quantizerSpec());
}
} // namespace lw
