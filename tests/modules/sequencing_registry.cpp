/*
 * Checks the module records that the sequencing builder produces for the types "midi", "clock",
 * "seq", "arp" and "quant". Each record is looked up with lw::findSpec, then compared field by
 * field with the helpers below. expectHeader also builds an instance through the record's factory,
 * so a record whose factory or output count is out of step with its ports fails here as well.
 * SCOPED_TRACE in each helper tags any failure with the type id and the index of the entry.
 */
#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Expected port entry, compared against lw::PortSpec in the order id, name, description, meter.
// Plain C strings let each test write whole lists as brace initialisers.
struct Port
{
    const char* id;
    const char* name;
    const char* description;
    int meter;
};

// The size check is an ASSERT so the loop never reads past the end of actual. A failed ASSERT in a
// void helper returns from the helper only, and the test goes on with its later checks.
void expectPorts(const std::vector<lw::PortSpec>& actual, const std::vector<Port>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Labels failures, for example "outputs 3" for the fourth output port.
        SCOPED_TRACE(::testing::Message() << what << " " << i);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].description, expected[i].description);
        EXPECT_EQ(actual[i].meter, expected[i].meter);
    }
}

// Mirrors lw::ParamSpec except for centre and macro, which expectParams requires to be 0 and -1
// for every parameter.
struct Param
{
    std::string id;
    std::string name;
    float min, max, defaultValue;
    int unit;
    int control;
    bool stepped;
    std::vector<std::string> choices;
    int meter;
    std::string description;
};

// Parameters are compared by position, so the expected list must keep the record's order, not just
// the same set.
void expectParams(const lw::ModuleSpec& spec, const std::vector<Param>& expected)
{
    ASSERT_EQ(spec.params.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const lw::ParamSpec& p = spec.params[i];
        const Param& e = expected[i];
        // The trace names both the position and the expected id, for example "seq param 17
        // gatelen".
        SCOPED_TRACE(::testing::Message() << spec.id << " param " << i << " " << e.id);
        EXPECT_EQ(p.id, e.id);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.min, e.min);
        EXPECT_EQ(p.max, e.max);
        EXPECT_EQ(p.defaultValue, e.defaultValue);
        EXPECT_EQ(p.centre, 0.0f);
        EXPECT_EQ(p.unit, e.unit);
        EXPECT_EQ(p.control, e.control);
        EXPECT_EQ(p.stepped, e.stepped);
        EXPECT_EQ(p.choices, e.choices);
        EXPECT_EQ(p.meter, e.meter);
        EXPECT_EQ(p.macro, -1);
        EXPECT_EQ(p.description, e.description);
    }
}

// Every sequencing type must have category sequencing, no display and a display height of 0. Only
// the name, description, width, columns and meterCount differ between types.
void expectHeader(const lw::ModuleSpec& spec, const char* name, const char* description, int width, int columns,
                  int meterCount)
{
    SCOPED_TRACE(spec.id);
    EXPECT_EQ(spec.name, name);
    EXPECT_EQ(spec.description, description);
    EXPECT_EQ(spec.category, lw::sequencing);
    EXPECT_EQ(spec.width, width);
    EXPECT_EQ(spec.columns, columns);
    EXPECT_EQ(spec.display, lw::DisplayKind::none);
    EXPECT_EQ(spec.displayHeight, 0);
    EXPECT_EQ(spec.meterCount, meterCount);
    // ASSERT so that an empty factory stops here instead of being called on the next line.
    ASSERT_TRUE(spec.factory);
    auto m = spec.factory();
    // init must run before outputs is read. After it, the instance must expose exactly as many
    // outputs as the record lists.
    m->init(spec, 1);
    EXPECT_EQ(m->outputs.size(), spec.outputs.size());
}

// Throws instead of returning a null reference. A missing id then fails the test with a message
// such as "missing type seq", because gtest reports exceptions thrown from a test body.
const lw::ModuleSpec& spec(const char* id)
{
    const lw::ModuleSpec* s = lw::findSpec(id);
    if (s == nullptr)
        throw std::runtime_error(std::string("missing type ") + id);
    return *s;
}

// Six choices for the indices 0 to 5 of every "div" parameter. For example, seq's default 1
// selects "1/8" and arp's default 3 selects "1/16".
const std::vector<std::string> divisions = { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
// Two choices for the 0..1 range of the seq gates and the arp latch; the default 1 selects "An".
const std::vector<std::string> offOn = { "Aus", "An" };
using CK = lw::ControlKind;
using U = lw::Unit;

// The list starts empty, so the check below proves that the builder appends exactly these five
// records, in this order.
TEST(SequencingRegistry, BuilderAppendsFiveTypesInOrder)
{
    std::vector<lw::ModuleSpec> list;
    lw::addSequencingModules(list);
    std::vector<std::string> ids;
    for (const auto& s : list)
        ids.push_back(s.id);
    // Comparing whole vectors checks both the count and the order.
    EXPECT_EQ(ids, (std::vector<std::string>{ "midi", "clock", "seq", "arp", "quant" }));
}

TEST(SequencingRegistry, MidiInput)
{
    const auto& s = spec("midi");
    // No parameters and no inputs; meterCount 0 matches the meter -1 on every output.
    expectHeader(s, "MIDI-Eingang", "Die Noten aus DAW, MIDI-Keyboard und Klaviatur als Steuerspannungen, polyphon.", 10, 0, 0);
    EXPECT_TRUE(s.params.empty());
    EXPECT_TRUE(s.inputs.empty());
    expectPorts(s.outputs,
                { { "voct", "V/Okt", "", -1 },
                  { "gate", "Gate", "", -1 },
                  { "vel", "Anschlag", "0 bis 10 V", -1 },
                  { "at", "Druck", "Aftertouch 0 bis 10 V", -1 },
                  { "retrig", "Trigger", "Kurzer Impuls bei jedem Anschlag", -1 },
                  { "bend", "Bend", "Pitch-Bend -5 bis +5 V", -1 },
                  { "mod", "Modrad", "0 bis 10 V", -1 } },
                "outputs");
}

TEST(SequencingRegistry, Clock)
{
    const auto& s = spec("clock");
    expectHeader(s, "Taktgeber", "Taktimpulse in Vierteln, Achteln, Sechzehnteln, Halben und Ganzen, frei oder im Takt der DAW.",
                 10, 2, 1);
    // meterCount is 1 here, and "bpm" is the only parameter with a meter index (0).
    expectParams(s, {
                        { "bpm", "Tempo", 30, 300, 120, U::bpm, CK::knob, false, {}, 0, "" },
                        { "source", "Quelle", 0, 1, 1, U::choice, CK::choice, true, { "Intern", "DAW" }, -1,
                          "DAW: folgt Tempo und Transport des Hosts" },
                        { "run", "Lauf", 0, 1, 1, U::choice, CK::choice, true, { "Stopp", "Läuft" }, -1,
                          "Nur für die interne Quelle" },
                        { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, U::percent, CK::smallKnob, false, {}, -1, "" },
                    });
    // The input and one output are both called "reset". Inputs and outputs are separate lists, so
    // the repeated id is expected.
    expectPorts(s.inputs, { { "reset", "Reset", "", -1 } }, "inputs");
    expectPorts(s.outputs,
                { { "x1", "1/4", "", -1 },
                  { "x2", "1/8", "", -1 },
                  { "x4", "1/16", "", -1 },
                  { "d2", "1/2", "", -1 },
                  { "d4", "1/1", "", -1 },
                  { "reset", "Reset", "Impuls beim Start", -1 } },
                "outputs");
}

TEST(SequencingRegistry, StepSequencer)
{
    const auto& s = spec("seq");
    // meterCount 8 matches the eight step parameters, whose meter indices run from 0 to 7.
    expectHeader(s, "Sequenzer", "Acht Schritte mit Tonhöhe und Gate. Ohne Takt-Kabel läuft er im Tempo der DAW.", 30, 8, 8);
    std::vector<Param> params;
    // Builds step1 to step8. For k = 3 this gives id "step3", name "3", a range of -12 to 24
    // semitones and meter index 2.
    for (int k = 1; k <= 8; ++k)
        params.push_back({ "step" + std::to_string(k), std::to_string(k), -12, 24, 0, U::semitones, CK::smallKnob, false, {}, k - 1, "" });
    // gate1 to gate8 all share the name "Gate" and default to 1 ("An").
    for (int k = 1; k <= 8; ++k)
        params.push_back({ "gate" + std::to_string(k), "Gate", 0, 1, 1, U::choice, CK::choice, true, offOn, -1, "" });
    // After the 16 per-step parameters come length, gatelen, quant and div, which makes 20 in all.
    params.push_back({ "length", "Schritte", 1, 8, 8, U::integer, CK::smallKnob, true, {}, -1, "" });
    params.push_back({ "gatelen", "Gatelänge", 0.05f, 1, 0.5f, U::percent, CK::smallKnob, false, {}, -1, "" });
    params.push_back({ "quant", "Raster", 0, 1, 0, U::choice, CK::choice, true, { "Halbtöne", "Frei" }, -1, "" });
    params.push_back({ "div", "Takt", 0, 5, 1, U::choice, CK::choice, true, divisions, -1,
                       "Notenwert der internen Uhr (ohne Takt-Kabel)" });
    expectParams(s, params);
    expectPorts(s.inputs,
                { { "clock", "Takt", "Frei: interne Uhr im DAW-Tempo", -1 },
                  { "reset", "Reset", "", -1 },
                  { "transpose", "Transp.", "Wird zur Tonhöhe addiert (1 V/Okt)", -1 } },
                "inputs");
    expectPorts(s.outputs,
                { { "voct", "V/Okt", "", -1 }, { "gate", "Gate", "", -1 }, { "eoc", "Ende", "Impuls am letzten Schritt", -1 } },
                "outputs");
}

TEST(SequencingRegistry, Arpeggiator)
{
    const auto& s = spec("arp");
    // meterCount 1 here is matched by the gate output's meter index 0, not by any parameter.
    expectHeader(s, "Arpeggiator", "Spielt die gehaltenen Tasten nacheinander, im Tempo der DAW oder eines Taktgebers.", 12, 3, 1);
    expectParams(s, {
                        { "mode", "Richtung", 0, 4, 0, U::choice, CK::choice, true,
                          { "Auf", "Ab", "Auf & Ab", "Zufall", "Gespielt" }, -1, "" },
                        { "octaves", "Oktaven", 1, 4, 1, U::integer, CK::smallKnob, true, {}, -1, "" },
                        { "div", "Takt", 0, 5, 3, U::choice, CK::choice, true, divisions, -1, "" },
                        { "gatelen", "Gatelänge", 0.05f, 1, 0.5f, U::percent, CK::smallKnob, false, {}, -1, "" },
                        { "latch", "Halten", 0, 1, 0, U::choice, CK::choice, true, offOn, -1,
                          "Spielt weiter, wenn die Tasten losgelassen sind" },
                    });
    expectPorts(s.inputs, { { "clock", "Takt", "Frei: interne Uhr im DAW-Tempo", -1 }, { "reset", "Reset", "", -1 } }, "inputs");
    // The gate output is the only port in this file with a meter index other than -1.
    expectPorts(s.outputs, { { "voct", "V/Okt", "", -1 }, { "gate", "Gate", "", 0 } }, "outputs");
}

TEST(SequencingRegistry, Quantizer)
{
    const auto& s = spec("quant");
    expectHeader(s, "Quantisierer", "Rastet Tonhöhen auf die Töne einer Tonleiter ein.", 8, 1, 0);
    // The scale has 9 names for the range 0 to 8, and its default 1 selects "Dur". The root has 12
    // names for 0 to 11, starting at "C".
    expectParams(s, {
                        { "scale", "Skala", 0, 8, 1, U::choice, CK::choice, true,
                          { "Chromatisch", "Dur", "Moll", "Dorisch", "Mixolydisch", "Pentatonik Dur", "Pentatonik Moll",
                            "Blues", "Ganzton" },
                          -1, "" },
                        { "root", "Grundton", 0, 11, 0, U::choice, CK::choice, true,
                          { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H" }, -1, "" },
                        { "transpose", "Transponieren", -12, 12, 0, U::semitones, CK::smallKnob, false, {}, -1, "" },
                    });
    expectPorts(s.inputs, { { "in", "Eingang", "", -1 } }, "inputs");
    expectPorts(s.outputs, { { "out", "Ausgang", "", -1 }, { "trig", "Wechsel", "Impuls bei jedem neuen Ton", -1 } }, "outputs");
}
} // namespace
