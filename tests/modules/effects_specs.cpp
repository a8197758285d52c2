/*
 * Pins down the effects part of the module registry: which ids it holds and in what order, each
 * spec's header fields and jack lists, every parameter's fields in index order, and the choice
 * names of the stepped choices. effectIds filters lw::registry() by category, and the parameter
 * test walks those ids to match rows against each spec's params. Jacks are joined into
 * id|name|description strings, so a whole port list compares in one EXPECT_EQ and a failure prints
 * both lists. Each test looks specs up through lw::findSpec and uses the ids as keys.
 */
#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps registry order rather than sorting, so the order test below checks the order of
// registration.
std::vector<std::string> effectIds()
{
    std::vector<std::string> ids;
    for (const lw::ModuleSpec& spec : lw::registry())
        if (spec.category == lw::effects)
            ids.push_back(spec.id);
    return ids;
}

// Adding, removing or reordering an effect in the registry fails here, because the whole nine-id
// vector is compared at once.
TEST(EffectSpecs, NineTypesInBuilderOrder)
{
    EXPECT_EQ(effectIds(), (std::vector<std::string> { "delay", "reverb", "chorus", "phaser", "drive", "folder", "crush", "ring", "comp" }));
}

// Expected header values for one effect. The spec's display is not listed because every effect
// must have none with a height of 0.
struct Header
{
    const char* id;
    const char* name;
    const char* description;
    int width;
    int columns;
    int meterCount;
    // An empty description still leaves the trailing bar, as in "l|L / Mono|", because the test
    // always appends one.
    std::vector<std::string> inputs;  // id|name|description
    // No third field: the test checks separately that every output description is empty.
    std::vector<std::string> outputs; // id|name
};

// Only comp expects a meter, matching its threshold row below, which is the only parameter whose
// meter is 0.
const Header headers[] = {
    { "delay", "Echo", "Stereo-Delay bis 4 Sekunden, frei oder im Takt der DAW, mit Ping-Pong.", 12, 3, 0,
      { "l|L / Mono|", "r|R|Frei: wie L", "time|Zeit|Modulation der Zeit (5 V = doppelt so lang)" }, { "l|L", "r|R" } },
    { "reverb", "Hall", "Stereo-Hall vom kleinen Raum bis zur Kathedrale.", 12, 3, 0, { "l|L / Mono|", "r|R|Frei: wie L" }, { "l|L", "r|R" } },
    { "chorus", "Chorus", "Breiter, schwebender Stereo-Chorus.", 9, 2, 0, { "l|L / Mono|", "r|R|Frei: wie L" }, { "l|L", "r|R" } },
    { "phaser", "Phaser", "Sechsstufiger Stereo-Phaser.", 9, 2, 0, { "l|L / Mono|", "r|R|Frei: wie L" }, { "l|L", "r|R" } },
    { "drive", "Verzerrer", "Sättigung bis Fuzz, mit Klangfarbe und Pegel.", 10, 2, 0, { "in|Eingang|", "drive|Drive|10 V = voller Drive" }, { "out|Ausgang" } },
    { "folder", "Falter", "Wavefolder: faltet die Welle zurück und erzeugt neue Obertöne, ideal mit Hüllkurve am Falten-Eingang.", 8, 1, 0,
      { "in|Eingang|", "fold|Falten|2 V = eine Faltstufe mehr" }, { "out|Ausgang" } },
    { "crush", "Bitreduzierer", "Weniger Bits und Abtastrate: Lo-Fi und Digitalkrach.", 8, 1, 0, { "in|Eingang|" }, { "out|Ausgang" } },
    { "ring", "Ringmodulator", "Multipliziert zwei Signale: Glocken und Metall. Ohne Träger-Kabel mit eingebautem Sinus.", 8, 1, 0,
      { "a|Eingang|", "b|Träger|Frei: eingebauter Sinus" }, { "out|Ausgang" } },
    { "comp", "Kompressor", "Stereo-Kompressor mit Sidechain-Eingang.", 12, 3, 1,
      { "l|L / Mono|", "r|R|Frei: wie L", "side|Sidechain|Steuert die Kompression statt des Eingangs" }, { "l|L", "r|R" } },
};

TEST(EffectSpecs, HeadersAndJacks)
{
    for (const Header& h : headers)
    {
        // Tags every failure inside this iteration with the effect id.
        SCOPED_TRACE(h.id);
        const lw::ModuleSpec* spec = lw::findSpec(h.id);
        // ASSERT ends the whole test, not just this effect, so a missing spec hides the checks for
        // the effects after it.
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->name, h.name);
        EXPECT_EQ(spec->description, h.description);
        EXPECT_EQ(spec->category, lw::effects);
        EXPECT_EQ(spec->width, h.width);
        EXPECT_EQ(spec->columns, h.columns);
        EXPECT_EQ(spec->display, lw::DisplayKind::none);
        EXPECT_EQ(spec->displayHeight, 0);
        EXPECT_EQ(spec->meterCount, h.meterCount);
        std::vector<std::string> inputs, outputs;
        for (const lw::PortSpec& p : spec->inputs)
        {
            inputs.push_back(p.id + "|" + p.name + "|" + p.description);
            // Neither inputs nor outputs of any effect may carry a meter; -1 stands for none.
            EXPECT_EQ(p.meter, -1);
        }
        for (const lw::PortSpec& p : spec->outputs)
        {
            outputs.push_back(p.id + "|" + p.name);
            EXPECT_EQ(p.description, "");
            EXPECT_EQ(p.meter, -1);
        }
        EXPECT_EQ(inputs, h.inputs);
        EXPECT_EQ(outputs, h.outputs);
        // The factory is checked before it is called, because calling an empty std::function
        // throws.
        ASSERT_TRUE(static_cast<bool>(spec->factory));
        auto module = spec->factory();
        ASSERT_NE(module, nullptr);
        // After init with the spec and 3, the module must have created one output per output jack
        // in the spec.
        module->init(*spec, 3);
        EXPECT_EQ(module->outputs.size(), spec->outputs.size());
    }
}

using lw::ControlKind;
using lw::Unit;

// One expected parameter. unit and control are int so the Unit and ControlKind enumerators can sit
// in the aggregate initialiser and still compare with the spec's fields.
struct Row
{
    const char* type;
    const char* id;
    const char* name;
    float min, max, defaultValue, centre;
    int unit;
    int control;
    bool stepped;
    // -1 means no meter; the one 0 belongs to comp's threshold.
    int meter;
    const char* description;
};

// Within one type the rows must follow the spec's parameter index order. Types could interleave,
// since the test skips rows of other types, but here they are grouped.
const Row rows[] = {
    { "delay", "time", "Zeit", 0.001f, 4, 0.35f, 0.4f, Unit::seconds, ControlKind::knob, false, -1, "" },
    { "delay", "feedback", "Rückkopplung", 0, 1.05f, 0.4f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "delay", "mix", "Mix", 0, 1, 0.3f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "delay", "sync", "Takt", 0, 10, 0, 0, Unit::choice, ControlKind::choice, true, -1, "Frei: Zeit-Regler. Sonst Notenwert im DAW-Tempo" },
    { "delay", "tone", "Farbe", 300, 18000, 6000, 3000, Unit::hertz, ControlKind::smallKnob, false, -1, "Tiefpass in der Rückkopplung" },
    { "delay", "pingpong", "Ping-Pong", 0, 1, 0, 0, Unit::choice, ControlKind::choice, true, -1, "" },
    { "reverb", "size", "Größe", 0, 1, 0.7f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "reverb", "damp", "Dämpfung", 0, 1, 0.45f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "reverb", "mix", "Mix", 0, 1, 0.3f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "reverb", "width", "Breite", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "reverb", "predelay", "Vorverz.", 0, 0.2f, 0.02f, 0, Unit::seconds, ControlKind::smallKnob, false, -1, "Verzögerung vor dem Hall" },
    { "chorus", "rate", "Tempo", 0.05f, 6, 0.6f, 1, Unit::hertz, ControlKind::knob, false, -1, "" },
    { "chorus", "depth", "Tiefe", 0, 1, 0.5f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "chorus", "mix", "Mix", 0, 1, 0.5f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "phaser", "rate", "Tempo", 0.02f, 8, 0.4f, 0.8f, Unit::hertz, ControlKind::knob, false, -1, "" },
    { "phaser", "depth", "Tiefe", 0, 1, 0.7f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "phaser", "feedback", "Rückkopplung", 0, 0.9f, 0.4f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "phaser", "mix", "Mix", 0, 1, 0.6f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "drive", "drive", "Drive", 0, 1, 0.4f, 0, Unit::percent, ControlKind::knob, false, -1, "" },
    { "drive", "type", "Art", 0, 3, 0, 0, Unit::choice, ControlKind::choice, true, -1, "" },
    { "drive", "tone", "Farbe", 500, 18000, 7000, 3500, Unit::hertz, ControlKind::smallKnob, false, -1, "" },
    { "drive", "mix", "Mix", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "drive", "level", "Pegel", -24, 6, -3, 0, Unit::decibels, ControlKind::smallKnob, false, -1, "" },
    { "folder", "fold", "Falten", 1, 12, 2, 0, Unit::number, ControlKind::smallKnob, false, -1, "" },
    { "folder", "symmetry", "Symmetrie", -1, 1, 0, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "folder", "mix", "Mix", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "crush", "bits", "Bits", 1, 16, 8, 0, Unit::number, ControlKind::smallKnob, false, -1, "" },
    { "crush", "downsample", "Teiler", 1, 64, 4, 8, Unit::divider, ControlKind::smallKnob, false, -1, "" },
    { "crush", "mix", "Mix", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "ring", "freq", "Träger", 1, 5000, 220, 300, Unit::hertz, ControlKind::knob, false, -1, "" },
    { "ring", "mix", "Mix", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
    { "comp", "threshold", "Schwelle", -48, 0, -18, 0, Unit::decibels, ControlKind::knob, false, 0, "" },
    { "comp", "ratio", "Verhältnis", 1, 20, 4, 4, Unit::ratio, ControlKind::knob, false, -1, "" },
    { "comp", "makeup", "Aufholen", 0, 24, 4, 0, Unit::decibels, ControlKind::knob, false, -1, "" },
    { "comp", "attack", "Attack", 0.0001f, 0.1f, 0.005f, 0.01f, Unit::seconds, ControlKind::smallKnob, false, -1, "" },
    { "comp", "release", "Release", 0.01f, 2, 0.15f, 0.2f, Unit::seconds, ControlKind::smallKnob, false, -1, "" },
    { "comp", "mix", "Mix", 0, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, -1, "" },
};

TEST(EffectSpecs, ParametersInIndexOrder)
{
    for (const std::string& type : effectIds())
    {
        SCOPED_TRACE(type);
        const lw::ModuleSpec* spec = lw::findSpec(type);
        // Position in spec->params, advanced once per matching row, so the nth delay row is
        // checked against params[n].
        size_t index = 0;
        for (const Row& r : rows)
        {
            if (type != r.type)
                continue;
            SCOPED_TRACE(r.id);
            // Guards the index before it is used, so a spec with fewer params than rows fails
            // cleanly instead of reading past the vector.
            ASSERT_LT(index, spec->params.size());
            const lw::ParamSpec& p = spec->params[index++];
            EXPECT_EQ(p.id, r.id);
            EXPECT_EQ(p.name, r.name);
            EXPECT_FLOAT_EQ(p.min, r.min);
            EXPECT_FLOAT_EQ(p.max, r.max);
            EXPECT_FLOAT_EQ(p.defaultValue, r.defaultValue);
            EXPECT_FLOAT_EQ(p.centre, r.centre);
            EXPECT_EQ(p.unit, r.unit);
            EXPECT_EQ(p.control, r.control);
            EXPECT_EQ(p.stepped, r.stepped);
            EXPECT_EQ(p.meter, r.meter);
            EXPECT_EQ(p.macro, -1);
            EXPECT_EQ(p.description, r.description);
            // Parameters that are not choices must have no choice names; the names of the choice
            // ones are checked in ChoiceNames.
            if (p.unit != Unit::choice)
            {
                EXPECT_TRUE(p.choices.empty());
            }
        }
        // Catches a spec that has more params than rows for its type.
        EXPECT_EQ(index, spec->params.size());
    }
}

TEST(EffectSpecs, ChoiceNames)
{
    // Eleven names for delay's sync, whose range 0 to 10 gives eleven steps.
    const std::vector<std::string> divisions { "Frei", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/1" };
    // Index 3 is sync and index 5 is pingpong, following the delay rows above; drive's index 1 is
    // type, with range 0 to 3 and four names.
    EXPECT_EQ(lw::findSpec("delay")->params[3].choices, divisions);
    EXPECT_EQ(lw::findSpec("delay")->params[5].choices, (std::vector<std::string> { "Aus", "An" }));
    EXPECT_EQ(lw::findSpec("drive")->params[1].choices, (std::vector<std::string> { "Weich", "Hart", "Röhre", "Fuzz" }));
}
} // namespace
