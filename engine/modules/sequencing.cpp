/*
 * Appends the specs of the five sequencing module types to a list, in the order of the push_back
 * calls.
 */
#include "engine/ModuleSpec.h"
#include "engine/modules/sequencing/Arpeggiator.h"
#include "engine/modules/sequencing/Clock.h"
#include "engine/modules/sequencing/MidiToCv.h"
#include "engine/modules/sequencing/Quantizer.h"
#include "engine/modules/sequencing/StepSequencer.h"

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
