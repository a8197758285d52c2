// Every module class names its parameters, inputs and outputs; a record whose
// lists no longer match those names would silently swap two controls or jacks.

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
#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/modules/filters/LadderFilter.h"
#include "engine/modules/filters/StateVariableFilter.h"
#include "engine/modules/modulation/Adsr.h"
#include "engine/modules/modulation/EnvelopeFollower.h"
#include "engine/modules/modulation/Lfo.h"
#include "engine/modules/modulation/Macros.h"
#include "engine/modules/modulation/SampleHold.h"
#include "engine/modules/modulation/Slew.h"
#include "engine/modules/sequencing/Arpeggiator.h"
#include "engine/modules/sequencing/Clock.h"
#include "engine/modules/sequencing/MidiToCv.h"
#include "engine/modules/sequencing/Quantizer.h"
#include "engine/modules/sequencing/StepSequencer.h"
#include "engine/modules/sources/Noise.h"
#include "engine/modules/sources/PluckedString.h"
#include "engine/modules/sources/Vco.h"
#include "engine/modules/utilities/Attenuverter.h"
#include "engine/modules/utilities/Crossfader.h"
#include "engine/modules/utilities/CvMixer.h"
#include "engine/modules/utilities/Mixer.h"
#include "engine/modules/utilities/Scope.h"
#include "engine/modules/utilities/Vca.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

namespace
{
// One row holds a registry type name, the list lengths its class declares, and a check on what the
// factory builds.
struct NamedIds
{
    std::string type;
    size_t params, inputs, outputs;
    // Whether the type's factory makes an object of the class that declares the ids.
    bool (*madeByFactory)(const lw::Module&);
};

// Reads T's static paramsLen, inputsLen and outputsLen. The lambda captures nothing, so it
// converts to the function pointer. typeid on a reference to a polymorphic class names the dynamic
// type, so only an object of exactly T passes, not one of a subclass.
template <class T>
NamedIds idsOf(const char* type)
{
    return { type, T::paramsLen, T::inputsLen, T::outputsLen, [](const lw::Module& m) { return typeid(m) == typeid(T); } };
}

// There is one row per registered type except output. Rows are matched by name, so their order is
// free.
const NamedIds table[] = {
    idsOf<lw::Vco>("vco"),
    idsOf<lw::Noise>("noise"),
    idsOf<lw::PluckedString>("string"),
    idsOf<lw::StateVariableFilter>("vcf"),
    idsOf<lw::LadderFilter>("ladder"),
    idsOf<lw::CombFilter>("comb"),
    idsOf<lw::Equalizer>("eq"),
    idsOf<lw::Adsr>("adsr"),
    idsOf<lw::Lfo>("lfo"),
    idsOf<lw::SampleHold>("sh"),
    idsOf<lw::Slew>("slew"),
    idsOf<lw::EnvelopeFollower>("follower"),
    idsOf<lw::Macros>("macro"),
    idsOf<lw::MidiToCv>("midi"),
    idsOf<lw::Clock>("clock"),
    idsOf<lw::StepSequencer>("seq"),
    idsOf<lw::Arpeggiator>("arp"),
    idsOf<lw::Quantizer>("quant"),
    idsOf<lw::Echo>("delay"),
    idsOf<lw::Reverb>("reverb"),
    idsOf<lw::Chorus>("chorus"),
    idsOf<lw::Phaser>("phaser"),
    idsOf<lw::Overdrive>("drive"),
    idsOf<lw::Wavefolder>("folder"),
    idsOf<lw::Bitcrusher>("crush"),
    idsOf<lw::RingModulator>("ring"),
    idsOf<lw::Compressor>("comp"),
    idsOf<lw::Mixer>("mixer"),
    idsOf<lw::Vca>("vca"),
    idsOf<lw::Attenuverter>("atten"),
    idsOf<lw::CvMixer>("cvmix"),
    idsOf<lw::Crossfader>("xfade"),
    idsOf<lw::Scope>("scope"),
};

// For each row, the spec must exist, its three lists must have the declared lengths, and its
// factory must build exactly that class. SCOPED_TRACE puts the type name on any failure.
TEST(RecordIds, EveryClassNamesExactlyItsRecordsLists)
{
    for (const NamedIds& ids : table)
    {
        SCOPED_TRACE(ids.type);
        const lw::ModuleSpec* spec = lw::findSpec(ids.type);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->params.size(), ids.params);
        EXPECT_EQ(spec->inputs.size(), ids.inputs);
        EXPECT_EQ(spec->outputs.size(), ids.outputs);
        // The module is never initialised; only its dynamic type is checked.
        const auto module = spec->factory();
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(ids.madeByFactory(*module));
    }
}

TEST(RecordIds, EveryRegisteredTypeIsChecked)
{
    // output starts the set because the table has no row for it.
    std::set<std::string> checked { "output" };
    for (const NamedIds& ids : table)
        checked.insert(ids.type);
    for (const lw::ModuleSpec& spec : lw::registry())
        EXPECT_EQ(checked.count(spec.id), 1u) << spec.id << " has no entry in this table";
    // Every registry id must be in the set, and the two sizes must be equal. Together these catch
    // both table rows naming unregistered types and registry ids that appear twice.
    EXPECT_EQ(checked.size(), lw::registry().size());
}
} // namespace
