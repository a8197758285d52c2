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
    list.push_back(MidiToCv::record());
    list.push_back(Clock::record());
    list.push_back(StepSequencer::record());
    list.push_back(Arpeggiator::record());
    list.push_back(Quantizer::record());
}
} // namespace lw
