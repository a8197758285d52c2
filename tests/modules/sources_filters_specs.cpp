/*
 * Checks that the registry lists the seven source and filter modules first, in a fixed order, and
 * that each one's spec matches a hand-written table of names, descriptions, layout, parameters and
 * ports. P and J rows hold expected parameter and port fields, Expected holds one module's whole
 * record, and expectedSpecs builds the table of seven once. MatchTheirTables looks up each
 * record's spec by id, compares it field by field (using expectPorts for the port lists), then
 * builds a module through the spec's factory and checks it against the record after init.
 */
#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using lw::ControlKind;
using lw::Unit;

// One expected parameter, compared field by field against lw::ParamSpec; the aggregate
// initializers in the table give the fields in declaration order.
struct P
{
    const char* id;
    const char* name;
    // Compared with EXPECT_FLOAT_EQ, so table values such as 0.05f only need to match to within a
    // few units in the last place.
    float min, max, def, centre;
    // Plain ints so the Unit and ControlKind constants fill them directly and compare with
    // EXPECT_EQ against the spec's fields.
    int unit, control;
    bool stepped;
    const char* description;
    // Defaults to empty, so rows for parameters without choices can omit it; only the noise
    // module's "poly" row gives any.
    std::vector<std::string> choices = {};
};

// One expected input or output port; an empty description means the spec's port description must
// also be the empty string.
struct J
{
    const char* id;
    const char* name;
    const char* description;
};

// One module's expected record; params, inputs and outputs are compared index by index, so their
// order must match the spec's order exactly.
struct Expected
{
    const char* id;
    const char* name;
    const char* description;
    // category and display take lw enumerators stored as int; displayHeight is 0 for every module
    // whose display is none.
    int category, width, columns, display, displayHeight;
    std::vector<P> params;
    std::vector<J> inputs, outputs;
};

// Integer copies of the control kinds so table rows stay short and fit P's int control field.
constexpr int knob = ControlKind::knob, small = ControlKind::smallKnob, choice = ControlKind::choice;

// Shared by the vcf and ladder rows, so both filters must carry the same cutoff parameter: 20 Hz
// to 20 kHz, default 1200, centre 1000.
const P cutoff { "cutoff", "Cutoff", 20, 20000, 1200, 1000, Unit::hertz, knob, false, "Grenzfrequenz" };

// Builds the table on first call as a function-local static and hands back a reference to it on
// every call.
const std::vector<Expected>& expectedSpecs()
{
    // Each row gives id, name, description, category, width, columns, display, displayHeight, then
    // params, inputs and outputs. Specs are found by id, so row order here does not matter.
    static const std::vector<Expected> specs = {
        { "vco", "Oszillator",
          "Sinus, Dreieck, Sägezahn und Rechteck gleichzeitig, dazu ein Ausgang mit stufenloser Form. Ohne Kabel an V/Okt "
          "spielt er die Noten aus der DAW und von der Klaviatur.",
          lw::sources, 15, 3, lw::DisplayKind::wave, 54,
          { { "oct", "Oktave", -3, 3, 0, 0, Unit::octaves, knob, true, "Fußlage in Oktaven" },
            { "tune", "Stimmung", -12, 12, 0, 0, Unit::semitones, knob, true, "Grobstimmung in ganzen Halbtönen" },
            { "form", "Form", 0, 3, 2, 0, Unit::waveform, knob, false, "Stufenlos: Sinus – Dreieck – Säge – Rechteck" },
            { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, 0, Unit::percent, knob, false, "Tastverhältnis des Rechtecks" },
            { "fm", "FM-Tiefe", 0, 1, 0, 0, Unit::percent, knob, false,
              "Wie stark der FM-Eingang die Tonhöhe moduliert (exponentiell)" },
            { "fine", "Fein", -100, 100, 0, 0, Unit::cents, knob, false,
              "Feinstimmung in Cent (1/100 Halbton). Zwei Oszillatoren um wenige Cent gegeneinander verstimmt schweben "
              "und klingen breiter" } },
          { { "voct", "V/Okt", "Tonhöhe 1 V/Oktave. Frei: Noten aus DAW/Klaviatur" },
            { "fm", "FM", "Frequenzmodulation" },
            { "pwm", "PWM", "Pulsbreitenmodulation" },
            { "sync", "Sync", "Harte Synchronisation: setzt die Phase bei steigender Flanke zurück" } },
          { { "sin", "Sinus", "" },
            { "tri", "Dreieck", "" },
            { "saw", "Säge", "" },
            { "sqr", "Rechteck", "" },
            { "out", "Form", "Stufenlose Wellenform aus dem Form-Regler" } } },
        { "noise", "Rauschen", "Weißes, rosa und braunes Rauschen.", lw::sources, 7, 1, lw::DisplayKind::none, 0,
          { { "level", "Pegel", 0, 1, 1, 0, Unit::percent, knob, false, "" },
            { "poly", "Kanäle", 0, 1, 0, 0, Unit::choice, choice, true,
              "Je Stimme: eigenes Rauschen für jede gespielte Note", { "Mono", "Je Stimme" } } },
          {},
          { { "white", "Weiß", "" }, { "pink", "Rosa", "" }, { "brown", "Braun", "" } } },
        { "string", "Saite",
          "Gezupfte Saite (Karplus-Strong). Spielt ohne Kabel die Noten der Klaviatur und klingt von selbst aus.",
          lw::sources, 9, 2, lw::DisplayKind::none, 0,
          { { "decay", "Ausklang", 0.1f, 15, 2.5f, 2, Unit::seconds, knob, false, "" },
            { "bright", "Helligkeit", 0, 1, 0.6f, 0, Unit::percent, knob, false, "" },
            { "pluck", "Anschlag", 0, 1, 0.7f, 0, Unit::percent, knob, false, "Weich bis hart gezupft" },
            { "tune", "Stimmung", -12, 12, 0, 0, Unit::semitones, knob, true, "Grobstimmung in ganzen Halbtönen" },
            { "fine", "Fein", -100, 100, 0, 0, Unit::cents, small, false, "Feinstimmung in Cent" } },
          { { "voct", "V/Okt", "Frei: Noten aus DAW/Klaviatur" },
            { "gate", "Zupfen", "Steigende Flanke zupft. Frei: Tastenanschlag" } },
          { { "out", "Ausgang", "" } } },
        { "vcf", "Filter", "Multimode-Filter (12 dB) mit Tiefpass, Bandpass, Hochpass und Kerbfilter gleichzeitig.",
          lw::filters, 12, 3, lw::DisplayKind::none, 0,
          { cutoff,
            { "reso", "Resonanz", 0, 1, 0.3f, 0, Unit::percent, knob, false,
              "Betonung um die Grenzfrequenz, oben bis zur Selbstoszillation" },
            { "drive", "Drive", 0, 1, 0, 0, Unit::percent, knob, false, "Sättigung vor dem Filter" },
            { "cvdepth", "CV-Tiefe", -1, 1, 0.5f, 0, Unit::percent, small, false,
              "Wie stark der Cutoff-Eingang wirkt (1 V/Okt bei 100 %)" },
            { "keytrack", "Tastatur", 0, 1, 0, 0, Unit::percent, small, false, "Cutoff folgt der gespielten Note" } },
          { { "in", "Eingang", "" },
            { "cutoff", "Cutoff", "Cutoff-Modulation, z. B. von Hüllkurve oder LFO" },
            { "reso", "Reso", "Resonanz-Modulation (10 V = 100 %)" },
            { "voct", "V/Okt", "Für die Tastaturverfolgung. Frei: Klaviatur" } },
          { { "lp", "Tiefpass", "" }, { "bp", "Bandpass", "" }, { "hp", "Hochpass", "" }, { "notch", "Kerbe", "" } } },
        { "ladder", "Leiterfilter", "Klassisches 24-dB-Leiterfilter mit warmer Sättigung.", lw::filters, 12, 3,
          lw::DisplayKind::none, 0,
          { cutoff,
            { "reso", "Resonanz", 0, 1, 0.35f, 0, Unit::percent, knob, false, "" },
            { "drive", "Drive", 0, 1, 0.2f, 0, Unit::percent, knob, false, "" },
            { "cvdepth", "CV-Tiefe", -1, 1, 0.5f, 0, Unit::percent, small, false, "" },
            { "keytrack", "Tastatur", 0, 1, 0, 0, Unit::percent, small, false, "" } },
          { { "in", "Eingang", "" }, { "cutoff", "Cutoff", "" }, { "reso", "Reso", "" }, { "voct", "V/Okt", "Frei: Klaviatur" } },
          { { "lp24", "TP 24", "" }, { "lp12", "TP 12", "" }, { "bp", "Bandpass", "" } } },
        { "comb", "Kammfilter", "Gestimmte Rückkopplung: metallische Resonanzen, die der gespielten Note folgen.",
          lw::filters, 9, 2, lw::DisplayKind::none, 0,
          { { "tune", "Stimmung", -24, 24, 0, 0, Unit::semitones, knob, true, "" },
            { "feedback", "Rückkopplung", -0.98f, 0.98f, 0.85f, 0, Unit::percent, knob, false, "" },
            { "damp", "Dämpfung", 0, 1, 0.3f, 0, Unit::percent, knob, false, "" },
            { "mix", "Mix", 0, 1, 0.6f, 0, Unit::percent, knob, false, "" },
            { "fine", "Fein", -100, 100, 0, 0, Unit::cents, small, false, "Feinstimmung in Cent" } },
          { { "in", "Eingang", "" }, { "voct", "V/Okt", "Frei: Klaviatur" } },
          { { "out", "Ausgang", "" } } },
        { "eq", "Equalizer", "Dreiband-Klangregelung mit verschiebbaren Mitten.", lw::filters, 9, 2,
          lw::DisplayKind::none, 0,
          { { "low", "Tiefen", -15, 15, 0, 0, Unit::decibels, knob, false, "" },
            { "high", "Höhen", -15, 15, 0, 0, Unit::decibels, knob, false, "" },
            { "mid", "Mitten", -15, 15, 0, 0, Unit::decibels, knob, false, "" },
            { "midfreq", "Frequenz", 150, 8000, 1000, 1000, Unit::hertz, knob, false, "" } },
          { { "in", "Eingang", "" } },
          { { "out", "Ausgang", "" } } },
    };
    return specs;
}

// Compares a spec's port list with the expected rows, tagging each failure with what and the port
// index. Every port's meter must be -1.
void expectPorts(const std::vector<lw::PortSpec>& actual, const std::vector<J>& expected, const char* what)
{
    // A size mismatch returns from this helper only, so the caller still goes on to compare the
    // other port list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(actual[i].id, expected[i].id) << what << " " << i;
        EXPECT_EQ(actual[i].name, expected[i].name) << what << " " << i;
        EXPECT_EQ(actual[i].description, expected[i].description) << what << " " << i;
        EXPECT_EQ(actual[i].meter, -1) << what << " " << i;
    }
}

// Only the first seven registry entries are pinned; anything registered after them may come in any
// order.
TEST(SourceAndFilterSpecs, RegisteredFirstInBuilderOrder)
{
    const auto& list = lw::registry();
    const char* order[] = { "vco", "noise", "string", "vcf", "ladder", "comb", "eq" };
    // Guards the indexing below so a short registry fails cleanly instead of reading past its end.
    ASSERT_GE(list.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(list[i].id, order[i]) << i;
}

TEST(SourceAndFilterSpecs, MatchTheirTables)
{
    for (const Expected& e : expectedSpecs())
    {
        // Labels every failure below with the module id, since one loop covers all seven modules.
        SCOPED_TRACE(e.id);
        const lw::ModuleSpec* spec = lw::findSpec(e.id);
        // A missing spec ends the whole test here, so the modules after it in the table go
        // unchecked.
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->name, e.name);
        EXPECT_EQ(spec->description, e.description);
        EXPECT_EQ(spec->category, e.category);
        EXPECT_EQ(spec->width, e.width);
        EXPECT_EQ(spec->columns, e.columns);
        EXPECT_EQ(spec->display, e.display);
        EXPECT_EQ(spec->displayHeight, e.displayHeight);
        // The spec itself must declare no meters, even though the built module reports one after
        // init (see below).
        EXPECT_EQ(spec->meterCount, 0);
        // Stops the test before the index loop could read past the end of spec->params.
        ASSERT_EQ(spec->params.size(), e.params.size());
        for (size_t i = 0; i < e.params.size(); ++i)
        {
            const lw::ParamSpec& a = spec->params[i];
            const P& p = e.params[i];
            SCOPED_TRACE(p.id);
            EXPECT_EQ(a.id, p.id);
            EXPECT_EQ(a.name, p.name);
            EXPECT_FLOAT_EQ(a.min, p.min);
            EXPECT_FLOAT_EQ(a.max, p.max);
            EXPECT_FLOAT_EQ(a.defaultValue, p.def);
            EXPECT_FLOAT_EQ(a.centre, p.centre);
            EXPECT_EQ(a.unit, p.unit);
            EXPECT_EQ(a.control, p.control);
            EXPECT_EQ(a.stepped, p.stepped);
            EXPECT_EQ(a.description, p.description);
            // Compared as whole string vectors, so both the count and the order of the choices
            // must match.
            EXPECT_EQ(a.choices, p.choices);
            EXPECT_EQ(a.meter, -1);
            // Every parameter of these seven modules must have meter and macro both -1.
            EXPECT_EQ(a.macro, -1);
        }
        expectPorts(spec->inputs, e.inputs, "input");
        expectPorts(spec->outputs, e.outputs, "output");

        // The factory makes a module that accepts its type record.
        auto m = spec->factory();
        ASSERT_NE(m, nullptr);
        // After init with its own spec, the module's paramCount must equal the table's parameter
        // count, its meterCount must be 1, and width() must equal the spec width.
        m->init(*spec, 5);
        EXPECT_EQ(m->paramCount, static_cast<int>(e.params.size()));
        EXPECT_EQ(m->meterCount, 1);
        EXPECT_EQ(m->width(), e.width);
    }
}
} // namespace
