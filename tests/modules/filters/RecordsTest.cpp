// The records of the filters as the rack, the menus and patches see them.

#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/modules/filters/LadderFilter.h"
#include "engine/modules/filters/StateVariableFilter.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

// Built once, on the first call, as a function-local static and returned by reference. There are
// four rows, in this order: vcf, ladder, comb, eq. Each row names a module class through its
// factory, the type key, a display name, a description, the filters category and its parameter,
// input and output rows. The port keys are the ones the other filter tests render: lp, bp, hp and
// notch for vcf; lp24, lp12 and bp for ladder; out for comb and eq.
const std::vector<TypeRow>& filtersRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::StateVariableFilter>(lw::makeStateVariableFilter), "vcf", "Filter",
          "Multimode-Filter (12 dB) mit Tiefpass, Bandpass, Hochpass und Kerbfilter gleichzeitig.",
          lw::filters, 12, 3, lw::DisplayKind::none, 0, 0,
          {
              { "cutoff", "Cutoff", 20, 20000, 1200, 1000, Unit::hertz, knob, false, -1, {}, "Grenzfrequenz" },
              { "reso", "Resonanz", 0, 1, 0.3f, 0, Unit::percent, knob, false, -1, {},
                "Betonung um die Grenzfrequenz, oben bis zur Selbstoszillation" },
              { "drive", "Drive", 0, 1, 0, 0, Unit::percent, knob, false, -1, {}, "Sättigung vor dem Filter" },
              { "cvdepth", "CV-Tiefe", -1, 1, 0.5f, 0, Unit::percent, small, false, -1, {},
                "Wie stark der Cutoff-Eingang wirkt (1 V/Okt bei 100 %)" },
              { "keytrack", "Tastatur", 0, 1, 0, 0, Unit::percent, small, false, -1, {}, "Cutoff folgt der gespielten Note" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "cutoff", "Cutoff", "Cutoff-Modulation, z. B. von Hüllkurve oder LFO", -1 },
              { "reso", "Reso", "Resonanz-Modulation (10 V = 100 %)", -1 },
              { "voct", "V/Okt", "Für die Tastaturverfolgung. Frei: Klaviatur", -1 },
          },
          {
              { "lp", "Tiefpass", "", -1 },
              { "bp", "Bandpass", "", -1 },
              { "hp", "Hochpass", "", -1 },
              { "notch", "Kerbe", "", -1 },
          } },
        { classOf<lw::LadderFilter>(lw::makeLadderFilter), "ladder", "Leiterfilter",
          "Klassisches 24-dB-Leiterfilter mit warmer Sättigung.",
          lw::filters, 12, 3, lw::DisplayKind::none, 0, 0,
          {
              { "cutoff", "Cutoff", 20, 20000, 1200, 1000, Unit::hertz, knob, false, -1, {}, "Grenzfrequenz" },
              { "reso", "Resonanz", 0, 1, 0.35f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "drive", "Drive", 0, 1, 0.2f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "cvdepth", "CV-Tiefe", -1, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
              { "keytrack", "Tastatur", 0, 1, 0, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "cutoff", "Cutoff", "", -1 },
              { "reso", "Reso", "", -1 },
              { "voct", "V/Okt", "Frei: Klaviatur", -1 },
          },
          {
              { "lp24", "TP 24", "", -1 },
              { "lp12", "TP 12", "", -1 },
              { "bp", "Bandpass", "", -1 },
          } },
        { classOf<lw::CombFilter>(lw::makeCombFilter), "comb", "Kammfilter",
          "Gestimmte Rückkopplung: metallische Resonanzen, die der gespielten Note folgen.",
          lw::filters, 9, 2, lw::DisplayKind::none, 0, 0,
          {
              { "tune", "Stimmung", -24, 24, 0, 0, Unit::semitones, knob, true, -1, {}, "" },
              { "feedback", "Rückkopplung", -0.98f, 0.98f, 0.85f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "damp", "Dämpfung", 0, 1, 0.3f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 0.6f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "fine", "Fein", -100, 100, 0, 0, Unit::cents, small, false, -1, {}, "Feinstimmung in Cent" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "voct", "V/Okt", "Frei: Klaviatur", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Equalizer>(lw::makeEqualizer), "eq", "Equalizer",
          "Dreiband-Klangregelung mit verschiebbaren Mitten.",
          lw::filters, 9, 2, lw::DisplayKind::none, 0, 0,
          {
              { "low", "Tiefen", -15, 15, 0, 0, Unit::decibels, knob, false, -1, {}, "" },
              { "high", "Höhen", -15, 15, 0, 0, Unit::decibels, knob, false, -1, {}, "" },
              { "mid", "Mitten", -15, 15, 0, 0, Unit::decibels, knob, false, -1, {}, "" },
              { "midfreq", "Frequenz", 150, 8000, 1000, 1000, Unit::hertz, knob, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
    };
    // clang-format on
    return rows;
}

// Hands the engine's filter builder and the expected rows to the kit's expectBuilder, which does
// the comparison. A module, parameter or port that is renamed, re-ranged or given a new default in
// the engine has to change here as well.
TEST(ModuleRecords, Filters)
{
    expectBuilder(lw::addFilterModules, filtersRows());
}
} // namespace
