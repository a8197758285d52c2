// The utilities' registry records: the ids, texts and ranges that patches,
// templates and panels depend on.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"
#include "engine/modules/utilities/Attenuverter.h"
#include "engine/modules/utilities/Crossfader.h"
#include "engine/modules/utilities/CvMixer.h"
#include "engine/modules/utilities/Mixer.h"
#include "engine/modules/utilities/Scope.h"
#include "engine/modules/utilities/Vca.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using lw::ControlKind;
using lw::Unit;

// Finds the first "mixer" and requires exactly seven records from there to the end, so the
// utilities and "output" form the registry's tail. If "mixer" is absent, first ends at list.size()
// and the size assertion fails before any indexing.
TEST(UtilitySpecs, AreRegisteredInOrderJustBeforeTheOutput)
{
    const auto& list = lw::registry();
    // Seven ids, the same 7 used in the size check and the loop. A new utility must be added in
    // all three places.
    const char* const order[] = { "mixer", "vca", "atten", "cvmix", "xfade", "scope", "output" };
    size_t first = 0;
    while (first < list.size() && list[first].id != "mixer")
        ++first;
    // ASSERT stops the test here, so the loop never reads past the end of the list.
    ASSERT_EQ(first + 7, list.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(list[first + i].id, order[i]);
}

// One expected type record. The brace initialisers in cases must follow this field order exactly.
struct TypeCase
{
    const char* id;
    const char* name;
    const char* description;
    int width, columns, display, displayHeight, meterCount;
    // Only the count is checked here; single parameters are checked in ParameterRecords.
    size_t params;
    // Pairs of port id and shown name, in the order the spec lists its ports.
    std::vector<std::pair<const char*, const char*>> inputs, outputs;
};

TEST(UtilitySpecs, TypeRecords)
{
    // The mixer's 37 parameters fit 12 channels of level, pan and mute (36) plus the master fader
    // at index 36, as ParameterRecords confirms. The scope is the only record with a display, 170
    // high, and it has no outputs.
    const TypeCase cases[] = {
        { "mixer", "Mischpult",
          "Stereo-Mischpult: Sobald ein Kanal belegt ist, kommt ein neuer Fader dazu (bis 12). Die Ausgänge L und R passen "
          "direkt auf den festen Stereo-Ausgang.",
          12, 0, lw::DisplayKind::none, 0, 14, 37,
          { { "in1", "1" }, { "in2", "2" }, { "in3", "3" }, { "in4", "4" }, { "in5", "5" }, { "in6", "6" },
            { "in7", "7" }, { "in8", "8" }, { "in9", "9" }, { "in10", "10" }, { "in11", "11" }, { "in12", "12" } },
          { { "l", "L" }, { "r", "R" } } },
        { "vca", "VCA",
          "Spannungsgesteuerter Verstärker: macht aus dem Dauerton eines Oszillators eine Note. Ohne CV-Kabel öffnet er bei "
          "gedrückter Taste (pro Stimme), mit Hüllkurve am CV-Eingang folgt er ihr.",
          7, 1, lw::DisplayKind::none, 0, 1, 2, { { "in", "Eingang" }, { "cv", "CV" } }, { { "out", "Ausgang" } } },
        { "atten", "Abschwächer", "Zweifach Abschwächen, Umkehren und Verschieben. Ohne Eingang eine feste Spannung.", 8, 2,
          lw::DisplayKind::none, 0, 0, 4, { { "a", "Ein A" }, { "b", "Ein B" } }, { { "a", "Aus A" }, { "b", "Aus B" } } },
        { "cvmix", "CV-Mischer",
          "Addiert Steuerspannungen und Gleichspannung (DC-gekoppelt). Jeder Eingang hat einen Abschwächer von -100 % "
          "(umgepolt) bis +100 %, dazu ein Versatz. Einkanalige Signale wirken auf alle Stimmen, z. B. ein LFO als Vibrato "
          "zur polyphonen Tonhöhe.",
          12, 4, lw::DisplayKind::none, 0, 1, 7,
          { { "in1", "1" }, { "in2", "2" }, { "in3", "3" }, { "in4", "4" }, { "in5", "5" }, { "in6", "6" } },
          { { "sum", "Summe" }, { "inv", "Invers" } } },
        { "xfade", "Überblender", "Blendet zwischen zwei Signalen über, von Hand oder per Steuerspannung.", 8, 1,
          lw::DisplayKind::none, 0, 0, 2, { { "a", "A" }, { "b", "B" }, { "cv", "Blende" } }, { { "out", "Ausgang" } } },
        { "scope", "Oszilloskop", "Zeigt zwei Signale als Kurve. Gelb: Kanal 1, Blau: Kanal 2 (jeweils die erste Stimme).", 16,
          3, lw::DisplayKind::scope, 170, 0, 3, { { "a", "Kanal 1" }, { "b", "Kanal 2" } }, {} },
    };
    for (const TypeCase& c : cases)
    {
        // Tags each failure with the type id, since the same assertions run for all six types.
        SCOPED_TRACE(c.id);
        const lw::ModuleSpec* s = lw::findSpec(c.id);
        // An ASSERT inside the loop ends the whole test, not just this case, so the dereferences
        // below never see null.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, c.name);
        EXPECT_EQ(s->description, c.description);
        // All six must report the utilities category.
        EXPECT_EQ(s->category, lw::utilities);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->columns, c.columns);
        EXPECT_EQ(s->display, c.display);
        EXPECT_EQ(s->displayHeight, c.displayHeight);
        EXPECT_EQ(s->meterCount, c.meterCount);
        EXPECT_EQ(s->params.size(), c.params);
        // Sizes are asserted before the indexed loops, so neither loop can read past a vector.
        ASSERT_EQ(s->inputs.size(), c.inputs.size());
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            EXPECT_EQ(s->inputs[i].id, c.inputs[i].first);
            EXPECT_EQ(s->inputs[i].name, c.inputs[i].second);
        }
        ASSERT_EQ(s->outputs.size(), c.outputs.size());
        for (size_t i = 0; i < c.outputs.size(); ++i)
        {
            EXPECT_EQ(s->outputs[i].id, c.outputs[i].first);
            EXPECT_EQ(s->outputs[i].name, c.outputs[i].second);
            // Every utility output must have meter -1.
            EXPECT_EQ(s->outputs[i].meter, -1);
        }
        // Every utility parameter must have macro -1. The id is streamed so a failure names the
        // parameter.
        for (const lw::ParamSpec& p : s->params)
            EXPECT_EQ(p.macro, -1) << p.id;
    }
}

// Only three ports carry help text. The loop below requires the other inputs of four types to have
// empty text and meter -1.
TEST(UtilitySpecs, PortTexts)
{
    const lw::ModuleSpec* vca = lw::findSpec("vca");
    EXPECT_EQ(vca->inputs[0].description, "");
    EXPECT_EQ(vca->inputs[1].description, "0 bis 10 V, z. B. von einer Hüllkurve. Frei: öffnet bei gedrückter Taste");
    // The VCA's CV input is bound to meter 0.
    EXPECT_EQ(vca->inputs[1].meter, 0);
    const lw::ModuleSpec* cvmix = lw::findSpec("cvmix");
    EXPECT_EQ(cvmix->outputs[0].description, "Summe aller Eingänge plus Versatz, begrenzt auf ±12 V");
    EXPECT_EQ(cvmix->outputs[1].description, "Die Summe umgepolt");
    EXPECT_EQ(lw::findSpec("xfade")->inputs[2].description, "10 V = ganz B");
    // The VCA and crossfader are left out because they have described or metered inputs, which are
    // checked above.
    for (const char* id : { "mixer", "atten", "cvmix", "scope" })
        for (const lw::PortSpec& p : lw::findSpec(id)->inputs)
        {
            EXPECT_EQ(p.description, "") << id << " " << p.id;
            EXPECT_EQ(p.meter, -1) << id << " " << p.id;
        }
}

// One expected parameter, addressed by type id and index into the spec's params list.
struct ParamCase
{
    const char* type;
    int index;
    const char* id;
    const char* name;
    float min, max, defaultValue, centre;
    int unit, control;
    bool stepped;
    std::vector<std::string> choices;
    // For a mixer level fader, meter is the channel number minus one: level7 gives 6 and level12
    // gives 11. The cvmix offset uses 0, and the other parameters use -1.
    int meter;
    const char* description;
};

TEST(UtilitySpecs, ParameterRecords)
{
    // Samples the mixer at channel 1, channel 7, channel 12 and master. Channel n's level sits at
    // index 3*(n-1), followed by its pan and mute, so level7 is at 18 and level12 at 33.
    const ParamCase cases[] = {
        { "mixer", 0, "level1", "Pegel 1", 0, 1.4f, 0.8f, 0, Unit::gain, ControlKind::fader, false, {}, 0, "" },
        { "mixer", 1, "pan1", "Pan", -1, 1, 0, 0, Unit::pan, ControlKind::smallKnob, false, {}, -1, "" },
        { "mixer", 2, "mute1", "Stumm", 0, 1, 0, 0, Unit::choice, ControlKind::choice, true, { "M", "M" }, -1, "" },
        { "mixer", 18, "level7", "Pegel 7", 0, 1.4f, 0.8f, 0, Unit::gain, ControlKind::fader, false, {}, 6, "" },
        { "mixer", 33, "level12", "Pegel 12", 0, 1.4f, 0.8f, 0, Unit::gain, ControlKind::fader, false, {}, 11, "" },
        { "mixer", 34, "pan12", "Pan", -1, 1, 0, 0, Unit::pan, ControlKind::smallKnob, false, {}, -1, "" },
        { "mixer", 35, "mute12", "Stumm", 0, 1, 0, 0, Unit::choice, ControlKind::choice, true, { "M", "M" }, -1, "" },
        { "mixer", 36, "master", "Summe", 0, 1.4f, 1, 0, Unit::gain, ControlKind::fader, false, {}, -1, "" },
        { "vca", 0, "level", "Pegel", 0, 1, 1, 0, Unit::percent, ControlKind::knob, false, {}, -1, "" },
        { "vca", 1, "curve", "Kennlinie", 0, 1, 0, 0, Unit::choice, ControlKind::choice, true, { "Linear", "Expo" }, -1, "" },
        { "atten", 0, "scale1", "Stärke A", -1, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, {}, -1, "" },
        { "atten", 1, "offset1", "Versatz A", -10, 10, 0, 0, Unit::volts, ControlKind::smallKnob, false, {}, -1, "" },
        { "atten", 2, "scale2", "Stärke B", -1, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, {}, -1, "" },
        { "atten", 3, "offset2", "Versatz B", -10, 10, 0, 0, Unit::volts, ControlKind::smallKnob, false, {}, -1, "" },
        { "cvmix", 0, "level1", "Ein 1", -1, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, {}, -1,
          "Anteil von Eingang 1, negativ = umgepolt" },
        { "cvmix", 5, "level6", "Ein 6", -1, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, {}, -1,
          "Anteil von Eingang 6, negativ = umgepolt" },
        { "cvmix", 6, "offset", "Versatz", -10, 10, 0, 0, Unit::volts, ControlKind::smallKnob, false, {}, 0,
          "Feste Spannung, die zur Summe kommt" },
        { "xfade", 0, "fade", "Blende", 0, 1, 0.5f, 0, Unit::percent, ControlKind::knob, false, {}, -1, "" },
        { "xfade", 1, "depth", "CV-Tiefe", -1, 1, 1, 0, Unit::percent, ControlKind::smallKnob, false, {}, -1, "" },
        { "scope", 0, "time", "Zeit", 0.005f, 2, 0.03f, 0.05f, Unit::seconds, ControlKind::smallKnob, false, {}, -1, "" },
        { "scope", 1, "range", "Bereich", 1, 12, 6, 0, Unit::volts, ControlKind::smallKnob, false, {}, -1, "" },
        { "scope", 2, "trigger", "Trigger", 0, 1, 1, 0, Unit::choice, ControlKind::choice, true, { "Aus", "An" }, -1, "" },
    };
    for (const ParamCase& c : cases)
    {
        // The message names both type and parameter, since ids such as level1 occur in two types.
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.id);
        const lw::ModuleSpec* s = lw::findSpec(c.type);
        ASSERT_NE(s, nullptr);
        // The index is checked before the reference below is taken. A case pointing past the list
        // fails instead of reading out of bounds.
        ASSERT_LT(static_cast<size_t>(c.index), s->params.size());
        const lw::ParamSpec& p = s->params[static_cast<size_t>(c.index)];
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.name, c.name);
        // Floats are compared exactly. The spec must hold the same float the case's literal
        // converts to, such as 1.4f or 0.005f.
        EXPECT_EQ(p.min, c.min);
        EXPECT_EQ(p.max, c.max);
        EXPECT_EQ(p.defaultValue, c.defaultValue);
        EXPECT_EQ(p.centre, c.centre);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.control, c.control);
        EXPECT_EQ(p.stepped, c.stepped);
        // Only the stepped choice parameters list labels. The mixer's mute has two identical
        // labels.
        EXPECT_EQ(p.choices, c.choices);
        EXPECT_EQ(p.meter, c.meter);
        EXPECT_EQ(p.description, c.description);
    }
}

// Each factory must build the class its type stands for; dynamic_cast gives null for any other
// class.
TEST(UtilitySpecs, FactoriesMakeTheirClasses)
{
    // The module each factory returns lives only until the end of the statement that casts it.
    const auto make = [](const char* id) { return lw::findSpec(id)->factory(); };
    EXPECT_NE(dynamic_cast<lw::Mixer*>(make("mixer").get()), nullptr);
    EXPECT_NE(dynamic_cast<lw::Vca*>(make("vca").get()), nullptr);
    EXPECT_NE(dynamic_cast<lw::Attenuverter*>(make("atten").get()), nullptr);
    EXPECT_NE(dynamic_cast<lw::CvMixer*>(make("cvmix").get()), nullptr);
    EXPECT_NE(dynamic_cast<lw::Crossfader*>(make("xfade").get()), nullptr);
    EXPECT_NE(dynamic_cast<lw::Scope*>(make("scope").get()), nullptr);
}
} // namespace
