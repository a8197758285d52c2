// Records built in named steps: each parameter and jack lands in the slot its
// id names, and a record with a slot left out, given twice or outside its ids
// never reaches the list a builder fills.

#include "engine/ModuleRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
// Two parameter slots, one input, two outputs and one meter, counted by the *Len values; process
// does nothing, since only the record built for it is checked.
class Probe : public lw::Module
{
public:
    enum ParamId : int
    {
        levelParam,
        modeParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        invOutput,
        outputsLen
    };
    enum MeterId : int
    {
        levelMeter,
        metersLen
    };

    void process(const lw::ProcessContext&) override {}
};

// No parameters or inputs, one output and no MeterId enum at all, which the builder reads as zero
// meters.
class Silent : public lw::Module
{
public:
    enum ParamId : int
    {
        paramsLen
    };
    enum InputId : int
    {
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    void process(const lw::ProcessContext&) override {}
};

// Header steps shared by every probe record: id, name, description, category, width and columns,
// with the slots still to be given.
lw::RecordBuilder<Probe> probeHead()
{
    return lw::moduleRecord<Probe>("probe", "Sonde", "Nur zum Prüfen.").category(lw::effects).width(9).columns(2);
}

// Every slot given once, though not in slot order.
lw::RecordBuilder<Probe> completeProbe()
{
    // Slots given out of slot order, so the test shows placement by id rather than by call order;
    // the mode defaults to choice 1.
    return probeHead()
        .output(Probe::invOutput, lw::PortSpec("inv", "Invers"))
        .param(Probe::modeParam, lw::ParamSpec::choice("mode", "Modus", { "a", "b" }, 1))
        .input(Probe::inInput, lw::PortSpec("in", "Eingang", "", Probe::levelMeter))
        .param(Probe::levelParam, lw::ParamSpec("level", "Pegel", 0.0f, 1.0f, 0.5f, lw::Unit::percent).withMeter(Probe::levelMeter))
        .output(Probe::outOutput, lw::PortSpec("out", "Ausgang"));
}

// Every slot of a probe given once, with the level parameter and the input
// as the case needs them.
lw::RecordBuilder<Probe> probeWith(lw::ParamSpec level, lw::PortSpec in)
{
    return probeHead()
        .param(Probe::levelParam, std::move(level))
        .param(Probe::modeParam, lw::ParamSpec::choice("mode", "Modus", { "a", "b" }, 0))
        .input(Probe::inInput, std::move(in))
        .output(Probe::outOutput, lw::PortSpec("out", "Ausgang"))
        .output(Probe::invOutput, lw::PortSpec("inv", "Invers"));
}

// Ids in list order, for comparing each list against its slot order.
std::vector<std::string> idsOf(const std::vector<lw::ParamSpec>& list)
{
    std::vector<std::string> ids;
    for (const lw::ParamSpec& p : list)
        ids.push_back(p.id);
    return ids;
}

std::vector<std::string> idsOf(const std::vector<lw::PortSpec>& list)
{
    std::vector<std::string> ids;
    for (const lw::PortSpec& p : list)
        ids.push_back(p.id);
    return ids;
}

TEST(ModuleRecord, PutsEachItemInTheSlotItsIdNames)
{
    // Converting the builder to an lw::ModuleSpec finishes the record; the failing cases below
    // show this conversion is where mismatches throw.
    const lw::ModuleSpec spec = completeProbe();
    EXPECT_EQ(spec.id, "probe");
    EXPECT_EQ(spec.name, "Sonde");
    EXPECT_EQ(spec.description, "Nur zum Prüfen.");
    EXPECT_EQ(spec.category, lw::effects);
    EXPECT_EQ(spec.width, 9);
    EXPECT_EQ(spec.columns, 2);
    // No display step leaves the kind at none and its height at 0.
    EXPECT_EQ(spec.display, lw::DisplayKind::none);
    EXPECT_EQ(spec.displayHeight, 0);
    // One meter, from Probe::metersLen.
    EXPECT_EQ(spec.meterCount, 1);
    EXPECT_EQ(idsOf(spec.params), (std::vector<std::string> { "level", "mode" }));
    EXPECT_EQ(spec.params[Probe::levelParam].meter, Probe::levelMeter);
    EXPECT_EQ(spec.params[Probe::modeParam].defaultValue, 1.0f);
    EXPECT_EQ(idsOf(spec.inputs), (std::vector<std::string> { "in" }));
    EXPECT_EQ(idsOf(spec.outputs), (std::vector<std::string> { "out", "inv" }));
    // No memoryNeed step leaves it null rather than a function returning zero.
    EXPECT_EQ(spec.memoryNeed, nullptr);
    ASSERT_TRUE(static_cast<bool>(spec.factory));
    const auto made = spec.factory();
    // The factory builds the record's own class.
    EXPECT_EQ(typeid(*made), typeid(Probe));
}

TEST(ModuleRecord, TakesDisplayMemoryAndMeterCountFromItsSteps)
{
    const lw::ModuleSpec withDisplay
        = probeWith(lw::ParamSpec("level", "Pegel", 0.0f, 1.0f, 0.5f, lw::Unit::percent), lw::PortSpec("in", "Eingang"))
              .display(lw::DisplayKind::scope, 170)
              .memoryNeed([](float) { return 64.0; });
    EXPECT_EQ(withDisplay.display, lw::DisplayKind::scope);
    EXPECT_EQ(withDisplay.displayHeight, 170);
    // The lambda given to memoryNeed is kept and called as is, returning 64 whatever the rate.
    ASSERT_NE(withDisplay.memoryNeed, nullptr);
    EXPECT_EQ(withDisplay.memoryNeed(48000.0f), 64.0);

    // A class without meter ids publishes none.
    const lw::ModuleSpec silent = lw::moduleRecord<Silent>("silent", "Still", "").output(Silent::outOutput, lw::PortSpec("out", "Aus"));
    EXPECT_EQ(silent.meterCount, 0);
    // Without category or width steps the record falls back to utilities and width 8.
    EXPECT_EQ(silent.category, lw::utilities);
    EXPECT_EQ(silent.width, 8);
}

struct BadRecordCase
{
    const char* what;
    std::function<lw::ModuleSpec()> build;
    const char* fault;
};

TEST(ModuleRecord, RefusesARecordWhoseSlotsOrMetersDoNotMatchItsIds)
{
    const lw::ParamSpec level("level", "Pegel", 0.0f, 1.0f, 0.5f, lw::Unit::percent);
    const lw::PortSpec in("in", "Eingang");
    // Each expected message names the record and the slot or meter index: outputsLen is 2, outside
    // slots 0 to 1, and metersLen 1 is one past the single meter, shown as meter 1 of 1.
    const BadRecordCase cases[] = {
        { "a parameter left out",
          [&] {
              // Slot 1, the mode parameter, is never given; the outputs get default PortSpecs
              // since their content does not matter here.
              return probeHead()
                  .param(Probe::levelParam, level)
                  .input(Probe::inInput, in)
                  .output(Probe::outOutput, {})
                  .output(Probe::invOutput, {});
          },
          "record \"probe\": parameter slot 1 is missing" },
        { "an input given twice", [&] { return probeWith(level, in).input(Probe::inInput, lw::PortSpec("in", "Noch einmal")); },
          "record \"probe\": input slot 0 is given twice" },
        { "an output past the last id", [&] { return probeWith(level, in).output(Probe::outputsLen, lw::PortSpec("extra", "Extra")); },
          "record \"probe\": output slot 2 is outside 0 to 1" },
        { "a parameter before the first id", [&] { return probeWith(level, in).param(static_cast<Probe::ParamId>(-1), level); },
          "record \"probe\": parameter slot -1 is outside 0 to 1" },
        { "a parameter showing a meter past the last id", [&] { return probeWith(level.withMeter(Probe::metersLen), in); },
          "record \"probe\": parameter \"level\" shows meter 1 of 1" },
        { "a jack showing a meter past the last id", [&] { return probeWith(level, lw::PortSpec("in", "Eingang", "", Probe::metersLen)); },
          "record \"probe\": input \"in\" shows meter 1 of 1" },
        { "a meter on a class without meters",
          [] { return lw::moduleRecord<Silent>("silent", "Still", "").output(Silent::outOutput, lw::PortSpec("out", "Aus", "", 0)); },
          "record \"silent\": output \"out\" shows meter 0 of 0" },
    };
    for (const BadRecordCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A category builder appends one finished record at a time, so a
        // refused record leaves the list as it was and stops the build.
        std::vector<lw::ModuleSpec> list;
        // The conversion inside c.build() throws before push_back runs, so nothing reaches the
        // list.
        try
        {
            list.push_back(c.build());
            ADD_FAILURE() << "the record was accepted";
        }
        catch (const std::logic_error& refusal)
        {
            // The message text is compared exactly, quotes and numbers included.
            EXPECT_EQ(std::string(refusal.what()), c.fault);
        }
        EXPECT_TRUE(list.empty());
    }
}
} // namespace
