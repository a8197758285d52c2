// The records of the modulation types as the rack, the menus and patches see them.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"
#include "engine/modules/modulation/Lfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One expected parameter record. RecordsMatchTheirTables compares each field with the field of the
// same name in lw::ParamSpec, matching by position in the list. Unit and control are held as plain
// ints, so the table can be written with the Unit:: and ControlKind:: constants.
struct ParamRow
{
    const char* id;
    const char* name;
    float min, max, defaultValue, centre;
    int unit, control;
    bool stepped;
    int meter;
    std::vector<std::string> choices;
    const char* description;
};

// One expected port record. expectPorts checks these four fields against lw::PortSpec, index by
// index.
struct PortRow
{
    const char* id;
    const char* name;
    const char* description;
    int meter;
};

// Everything expected of one module type's record. Parameters, inputs and outputs are compared by
// position, so each list must follow the record's own order: the same entries in a different order
// fail.
struct TypeRow
{
    const char* id;
    const char* name;
    const char* description;
    int width, columns, display, displayHeight, meterCount;
    std::vector<ParamRow> params;
    std::vector<PortRow> inputs;
    std::vector<PortRow> outputs;
};

using lw::ControlKind;
using lw::Unit;
// A short alias that keeps the table rows readable. Most knobs in the table are this control kind.
constexpr int small = ControlKind::smallKnob;

// The table is a function-local static, so it is built on the first call and returned by reference
// afterwards. It covers five of the six modulation types. "macro" is left out because its eight
// knobs follow a numbered pattern, which MacroKnobsAreBoundToTheHostMacros checks in a loop.
const std::vector<TypeRow>& expectedTypes()
{
    static const std::vector<TypeRow> rows = {
        { "adsr", "Hüllkurve", "ADSR-Hüllkurve. Ohne Kabel am Gate startet sie bei jedem Tastenanschlag, pro Stimme.", 12, 4,
          lw::DisplayKind::envelope, 62, 1,
          {
              { "a", "Attack", 0.001f, 10, 0.01f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
              { "d", "Decay", 0.001f, 10, 0.3f, 0.4f, Unit::seconds, small, false, -1, {}, "" },
              { "s", "Sustain", 0, 1, 0.6f, 0, Unit::percent, small, false, -1, {}, "" },
              { "r", "Release", 0.001f, 10, 0.4f, 0.5f, Unit::seconds, small, false, -1, {}, "" },
          },
          { { "gate", "Gate", "Frei: Tastenanschlag (pro Stimme)", 0 },
            { "retrig", "Retrig", "Startet den Attack neu, während das Gate offen ist", -1 } },
          { { "env", "Hüllkurve", "0 bis 10 V", -1 }, { "inv", "Invers", "0 bis -10 V", -1 } } },
        { "lfo", "LFO", "Langsamer Oszillator für Modulation, frei oder im Takt der DAW.", 10, 2, lw::DisplayKind::none, 0, 1,
          {
              { "rate", "Tempo", 0.01f, 40, 1, 1.5f, Unit::hertz, ControlKind::knob, false, 0, {}, "" },
              { "sync", "Takt", 0, 9, 0, 0, Unit::choice, ControlKind::choice, true, -1,
                { "Frei", "4/1", "2/1", "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16" },
                "Frei oder als Notenwert im DAW-Tempo" },
              { "polarity", "Polarität", 0, 1, 0, 0, Unit::choice, ControlKind::choice, true, -1, { "Bipolar", "Unipolar" },
                "-5..+5 V oder 0..10 V" },
              { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
          },
          { { "rate", "Tempo", "Tempo-Modulation, 1 V = doppelt so schnell", -1 },
            { "reset", "Reset", "Setzt die Phase zurück", -1 } },
          { { "sin", "Sinus", "", -1 },
            { "tri", "Dreieck", "", -1 },
            { "saw", "Säge", "", -1 },
            { "sqr", "Rechteck", "", -1 },
            { "rnd", "Zufall", "Neuer Zufallswert pro Durchlauf", -1 } } },
        { "sh", "Abtaster", "Sample & Hold: hält bei jedem Trigger den Eingang fest. Ohne Kabel: Zufall bei jedem Tastenanschlag.", 8,
          1, lw::DisplayKind::none, 0, 1,
          {
              { "slew", "Glätten", 0, 1, 0, 0, Unit::percent, small, false, -1, {}, "" },
              { "scale", "Stärke", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          { { "in", "Eingang", "Frei: internes Rauschen", -1 }, { "trig", "Trigger", "Frei: Tastenanschlag", 0 } },
          { { "out", "Ausgang", "", -1 }, { "noise", "Rauschen", "", -1 } } },
        { "slew", "Gleiter",
          "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator ergibt das Glide.", 7,
          1, lw::DisplayKind::none, 0, 0,
          {
              { "rise", "Anstieg", 0, 5, 0.1f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
              { "fall", "Abfall", 0, 5, 0.1f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
          },
          { { "in", "Eingang", "", -1 } },
          { { "out", "Ausgang", "", -1 } } },
        { "follower", "Hüllkurvenfolger", "Macht aus der Lautstärke eines Signals eine Steuerspannung und ein Gate.", 9, 2,
          lw::DisplayKind::none, 0, 1,
          {
              { "gain", "Verstärkung", -12, 24, 0, 0, Unit::decibels, small, false, -1, {}, "" },
              { "threshold", "Schwelle", 0.1f, 9, 2, 0, Unit::volts, small, false, 0, {}, "" },
              { "attack", "Attack", 0.0005f, 0.2f, 0.005f, 0.02f, Unit::seconds, small, false, -1, {}, "" },
              { "release", "Release", 0.01f, 2, 0.15f, 0.2f, Unit::seconds, small, false, -1, {}, "" },
          },
          { { "in", "Eingang", "", -1 } },
          { { "env", "Hüllkurve", "", -1 }, { "gate", "Gate", "", -1 } } },
    };
    return rows;
}

// The size check is an ASSERT inside a void helper, so a mismatch returns from this helper only.
// The calling test still goes on to its next check. Ports are matched by index, so the same ports
// in another order fail.
void expectPorts(const std::vector<lw::PortSpec>& actual, const std::vector<PortRow>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Labels each failure with the port id. This nests under the caller's trace of the type
        // id, so a message names both the type and the port.
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].description, expected[i].description);
        EXPECT_EQ(actual[i].meter, expected[i].meter);
    }
}

// The builder must append exactly these six records in this order, each in the modulation
// category. Each record's factory must make a module that init can bind to the record, giving it
// as many outputs as the record lists. Each id must also be found through the global findSpec
// lookup, which is a separate path from the list built here.
TEST(ModulationRecords, BuilderAppendsSixTypesInOrder)
{
    std::vector<lw::ModuleSpec> list;
    // The list starts empty, so the size check counts only what addModulationModules appended.
    lw::addModulationModules(list);
    const std::vector<std::string> ids = { "adsr", "lfo", "sh", "slew", "follower", "macro" };
    ASSERT_EQ(list.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(list[i].id, ids[i]);
        EXPECT_EQ(list[i].category, lw::modulation);
        // Each factory makes a module that binds to its own record.
        ASSERT_TRUE(list[i].factory);
        auto m = list[i].factory();
        ASSERT_NE(m, nullptr);
        m->init(list[i], 3);
        EXPECT_EQ(m->outputs.size(), list[i].outputs.size());
    }
    for (const std::string& id : ids)
        EXPECT_NE(lw::findSpec(id), nullptr) << id;
}

// Compares every field of the five tabled records. A record is fetched by id, so this test does
// not depend on the order of the builder's list.
TEST(ModulationRecords, RecordsMatchTheirTables)
{
    for (const TypeRow& row : expectedTypes())
    {
        SCOPED_TRACE(row.id);
        const lw::ModuleSpec* spec = lw::findSpec(row.id);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->name, row.name);
        EXPECT_EQ(spec->description, row.description);
        EXPECT_EQ(spec->category, lw::modulation);
        EXPECT_EQ(spec->width, row.width);
        EXPECT_EQ(spec->columns, row.columns);
        EXPECT_EQ(spec->display, row.display);
        EXPECT_EQ(spec->displayHeight, row.displayHeight);
        EXPECT_EQ(spec->meterCount, row.meterCount);
        // This ASSERT returns from the whole test, not just this iteration. A parameter-count
        // mismatch in one type therefore skips the checks of every type after it in the table.
        ASSERT_EQ(spec->params.size(), row.params.size());
        for (size_t i = 0; i < row.params.size(); ++i)
        {
            const lw::ParamSpec& p = spec->params[i];
            const ParamRow& e = row.params[i];
            SCOPED_TRACE(e.id);
            EXPECT_EQ(p.id, e.id);
            EXPECT_EQ(p.name, e.name);
            // EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so limits
            // written as float literals in two places still match after rounding.
            EXPECT_FLOAT_EQ(p.min, e.min);
            EXPECT_FLOAT_EQ(p.max, e.max);
            EXPECT_FLOAT_EQ(p.defaultValue, e.defaultValue);
            EXPECT_FLOAT_EQ(p.centre, e.centre);
            EXPECT_EQ(p.unit, e.unit);
            EXPECT_EQ(p.control, e.control);
            EXPECT_EQ(p.stepped, e.stepped);
            EXPECT_EQ(p.meter, e.meter);
            // None of these five types binds a knob to a host macro. Only the "macro" record has
            // non-negative values here.
            EXPECT_EQ(p.macro, -1);
            EXPECT_EQ(p.choices, e.choices);
            EXPECT_EQ(p.description, e.description);
        }
        expectPorts(spec->inputs, row.inputs);
        expectPorts(spec->outputs, row.outputs);
    }
}

// lfoDivisions must return the same object on every call, as the address comparison checks. The
// LFO's sync menu must list exactly its entries.
TEST(ModulationRecords, LfoNoteValuesAreItsSyncChoices)
{
    const auto& divisions = lw::lfoDivisions();
    EXPECT_EQ(&divisions, &lw::lfoDivisions());
    // Index 1 is "sync" in the LFO's table above. Reordering the LFO's parameters would make this
    // look at a different knob.
    EXPECT_EQ(lw::findSpec("lfo")->params[1].choices, divisions);
}

// The macro record is checked by pattern: eight knobs and eight outputs, with no inputs.
TEST(ModulationRecords, MacroKnobsAreBoundToTheHostMacros)
{
    const lw::ModuleSpec* spec = lw::findSpec("macro");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->name, "Makro");
    EXPECT_EQ(spec->description, "Acht Regler, die die DAW automatisieren kann (Parameter Makro 1–8). Ausgänge 0 bis 10 V.");
    EXPECT_EQ(spec->width, 14);
    EXPECT_EQ(spec->columns, 4);
    EXPECT_EQ(spec->display, lw::DisplayKind::none);
    EXPECT_EQ(spec->displayHeight, 0);
    EXPECT_EQ(spec->meterCount, 0);
    EXPECT_TRUE(spec->inputs.empty());
    ASSERT_EQ(spec->params.size(), 8u);
    ASSERT_EQ(spec->outputs.size(), 8u);
    // The loop counts from 1 so that n matches the number shown in ids and names. Records are read
    // at i - 1. For example, i = 3 reads params[2], expects id "m3", name "Makro 3", macro index
    // 2, and output "M3".
    for (int i = 1; i <= 8; ++i)
    {
        const lw::ParamSpec& p = spec->params[static_cast<size_t>(i - 1)];
        const lw::PortSpec& out = spec->outputs[static_cast<size_t>(i - 1)];
        const std::string n = std::to_string(i);
        EXPECT_EQ(p.id, "m" + n);
        EXPECT_EQ(p.name, "Makro " + n);
        // Plain EXPECT_EQ is enough here because 0, 1 and 0.5 are exact in float.
        EXPECT_EQ(p.min, 0.0f);
        EXPECT_EQ(p.max, 1.0f);
        EXPECT_EQ(p.defaultValue, 0.5f);
        EXPECT_EQ(p.centre, 0.0f);
        EXPECT_EQ(p.unit, Unit::percent);
        EXPECT_EQ(p.control, ControlKind::smallKnob);
        EXPECT_FALSE(p.stepped);
        EXPECT_TRUE(p.choices.empty());
        EXPECT_EQ(p.meter, -1);
        EXPECT_EQ(p.macro, i - 1);
        EXPECT_TRUE(p.description.empty());
        EXPECT_EQ(out.id, "m" + n);
        EXPECT_EQ(out.name, "M" + n);
        EXPECT_TRUE(out.description.empty());
        EXPECT_EQ(out.meter, -1);
    }
}
} // namespace
