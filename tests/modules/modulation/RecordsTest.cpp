// The records of the modulation types as the rack, the menus and patches see them.

#include "engine/modules/modulation/Adsr.h"
#include "engine/modules/modulation/EnvelopeFollower.h"
#include "engine/modules/modulation/Lfo.h"
#include "engine/modules/modulation/Macros.h"
#include "engine/modules/modulation/SampleHold.h"
#include "engine/modules/modulation/Slew.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

// Expected records for the six modulation types, built once as a function-local static and
// returned by reference. Each row gives the class check and factory, the type id, display name and
// description, the category, numeric fields and a display kind as listed, then the parameters,
// inputs and outputs in port order. For both choice parameters the maximum is the choice count
// minus one: sync runs 0 to 9 over ten entries, polarity 0 to 1 over two. Only the macro
// parameters carry a trailing field, numbering them 0 to 7 in order.
const std::vector<TypeRow>& modulationRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::Adsr>(lw::makeAdsr), "adsr", "Hüllkurve",
          "ADSR-Hüllkurve. Ohne Kabel am Gate startet sie bei jedem Tastenanschlag, pro Stimme.",
          lw::modulation, 12, 4, lw::DisplayKind::envelope, 62, 1,
          {
              { "a", "Attack", 0.001f, 10, 0.01f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
              { "d", "Decay", 0.001f, 10, 0.3f, 0.4f, Unit::seconds, small, false, -1, {}, "" },
              { "s", "Sustain", 0, 1, 0.6f, 0, Unit::percent, small, false, -1, {}, "" },
              { "r", "Release", 0.001f, 10, 0.4f, 0.5f, Unit::seconds, small, false, -1, {}, "" },
          },
          {
              { "gate", "Gate", "Frei: Tastenanschlag (pro Stimme)", 0 },
              { "retrig", "Retrig", "Startet den Attack neu, während das Gate offen ist", -1 },
          },
          {
              { "env", "Hüllkurve", "0 bis 10 V", -1 },
              { "inv", "Invers", "0 bis -10 V", -1 },
          } },
        { classOf<lw::Lfo>(lw::makeLfo), "lfo", "LFO",
          "Langsamer Oszillator für Modulation, frei oder im Takt der DAW.",
          lw::modulation, 10, 2, lw::DisplayKind::none, 0, 1,
          {
              { "rate", "Tempo", 0.01f, 40, 1, 1.5f, Unit::hertz, knob, false, 0, {}, "" },
              { "sync", "Takt", 0, 9, 0, 0, Unit::choice, choice, true, -1,
                { "Frei", "4/1", "2/1", "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16" }, "Frei oder als Notenwert im DAW-Tempo" },
              { "polarity", "Polarität", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Bipolar", "Unipolar" }, "-5..+5 V oder 0..10 V" },
              { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "rate", "Tempo", "Tempo-Modulation, 1 V = doppelt so schnell", -1 },
              { "reset", "Reset", "Setzt die Phase zurück", -1 },
          },
          {
              { "sin", "Sinus", "", -1 },
              { "tri", "Dreieck", "", -1 },
              { "saw", "Säge", "", -1 },
              { "sqr", "Rechteck", "", -1 },
              { "rnd", "Zufall", "Neuer Zufallswert pro Durchlauf", -1 },
          } },
        { classOf<lw::SampleHold>(lw::makeSampleHold), "sh", "Abtaster",
          "Sample & Hold: hält bei jedem Trigger den Eingang fest. Ohne Kabel: Zufall bei jedem Tastenanschlag.",
          lw::modulation, 8, 1, lw::DisplayKind::none, 0, 1,
          {
              { "slew", "Glätten", 0, 1, 0, 0, Unit::percent, small, false, -1, {}, "" },
              { "scale", "Stärke", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "Frei: internes Rauschen", -1 },
              { "trig", "Trigger", "Frei: Tastenanschlag", 0 },
          },
          {
              { "out", "Ausgang", "", -1 },
              { "noise", "Rauschen", "", -1 },
          } },
        { classOf<lw::Slew>(lw::makeSlew), "slew", "Gleiter",
          "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator "
          "ergibt das Glide.",
          lw::modulation, 7, 1, lw::DisplayKind::none, 0, 0,
          {
              { "rise", "Anstieg", 0, 5, 0.1f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
              { "fall", "Abfall", 0, 5, 0.1f, 0.3f, Unit::seconds, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::EnvelopeFollower>(lw::makeEnvelopeFollower), "follower", "Hüllkurvenfolger",
          "Macht aus der Lautstärke eines Signals eine Steuerspannung und ein Gate.",
          lw::modulation, 9, 2, lw::DisplayKind::none, 0, 1,
          {
              { "gain", "Verstärkung", -12, 24, 0, 0, Unit::decibels, small, false, -1, {}, "" },
              { "threshold", "Schwelle", 0.1f, 9, 2, 0, Unit::volts, small, false, 0, {}, "" },
              { "attack", "Attack", 0.0005f, 0.2f, 0.005f, 0.02f, Unit::seconds, small, false, -1, {}, "" },
              { "release", "Release", 0.01f, 2, 0.15f, 0.2f, Unit::seconds, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
          },
          {
              { "env", "Hüllkurve", "", -1 },
              { "gate", "Gate", "", -1 },
          } },
        { classOf<lw::Macros>(lw::makeMacros), "macro", "Makro",
          "Acht Regler, die die DAW automatisieren kann (Parameter Makro 1–8). Ausgänge 0 bis 10 V.",
          lw::modulation, 14, 4, lw::DisplayKind::none, 0, 0,
          {
              { "m1", "Makro 1", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 0 },
              { "m2", "Makro 2", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 1 },
              { "m3", "Makro 3", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 2 },
              { "m4", "Makro 4", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 3 },
              { "m5", "Makro 5", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 4 },
              { "m6", "Makro 6", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 5 },
              { "m7", "Makro 7", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 6 },
              { "m8", "Makro 8", 0, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "", 7 },
          },
          {},
          {
              { "m1", "M1", "", -1 },
              { "m2", "M2", "", -1 },
              { "m3", "M3", "", -1 },
              { "m4", "M4", "", -1 },
              { "m5", "M5", "", -1 },
              { "m6", "M6", "", -1 },
              { "m7", "M7", "", -1 },
              { "m8", "M8", "", -1 },
          } },
    };
    // clang-format on
    return rows;
}

// The last field of an input port is 0 only on the envelope's gate and the sample and hold's
// trigger. These are the two ports whose hint names a key press as the fallback when nothing is
// patched. Every other input and every output has -1. The macro type has no inputs, and its eight
// outputs share their ids with its eight parameters.
TEST(ModuleRecords, Modulation)
{
    // Runs the registration function and compares what it adds against these rows. Any change to
    // an id, range, default, unit or port of these types must therefore be made in both places.
    expectBuilder(lw::addModulationModules, modulationRows());
}

TEST(ModuleRecords, LfoNoteValuesAreItsSyncChoices)
{
    // lfoDivisions hands back one shared object: two calls give the same address.
    const auto& divisions = lw::lfoDivisions();
    EXPECT_EQ(&divisions, &lw::lfoDivisions());
    // The LFO's sync choices compare equal, element by element, to that shared list, so the sync
    // menu and the note values are one list.
    EXPECT_EQ(lw::findSpec("lfo")->params[lw::Lfo::syncParam].choices, divisions);
}
} // namespace
