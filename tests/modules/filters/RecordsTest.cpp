// The records of the sources and filters as the rack, the menus and patches see them.

#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/modules/filters/LadderFilter.h"
#include "engine/modules/filters/StateVariableFilter.h"
#include "engine/modules/sources/Noise.h"
#include "engine/modules/sources/PluckedString.h"
#include "engine/modules/sources/Vco.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

const std::vector<TypeRow>& sourcesRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::Vco>(lw::makeVco), "vco", "Oszillator",
          "Sinus, Dreieck, Sägezahn und Rechteck gleichzeitig, dazu ein Ausgang mit stufenloser Form. Ohne "
          "Kabel an V/Okt spielt er die Noten aus der DAW und von der Klaviatur.",
          lw::sources, 15, 3, lw::DisplayKind::wave, 54, 0,
          {
              { "oct", "Oktave", -3, 3, 0, 0, Unit::octaves, knob, true, -1, {}, "Fußlage in Oktaven" },
              { "tune", "Stimmung", -12, 12, 0, 0, Unit::semitones, knob, true, -1, {}, "Grobstimmung in ganzen Halbtönen" },
              { "form", "Form", 0, 3, 2, 0, Unit::waveform, knob, false, -1, {}, "Stufenlos: Sinus – Dreieck – Säge – Rechteck" },
              { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, 0, Unit::percent, knob, false, -1, {}, "Tastverhältnis des Rechtecks" },
              { "fm", "FM-Tiefe", 0, 1, 0, 0, Unit::percent, knob, false, -1, {},
                "Wie stark der FM-Eingang die Tonhöhe moduliert (exponentiell)" },
              { "fine", "Fein", -100, 100, 0, 0, Unit::cents, knob, false, -1, {},
                "Feinstimmung in Cent (1/100 Halbton). Zwei Oszillatoren um wenige Cent gegeneinander verstimmt "
                "schweben und klingen breiter" },
          },
          {
              { "voct", "V/Okt", "Tonhöhe 1 V/Oktave. Frei: Noten aus DAW/Klaviatur", -1 },
              { "fm", "FM", "Frequenzmodulation", -1 },
              { "pwm", "PWM", "Pulsbreitenmodulation", -1 },
              { "sync", "Sync", "Harte Synchronisation: setzt die Phase bei steigender Flanke zurück", -1 },
          },
          {
              { "sin", "Sinus", "", -1 },
              { "tri", "Dreieck", "", -1 },
              { "saw", "Säge", "", -1 },
              { "sqr", "Rechteck", "", -1 },
              { "out", "Form", "Stufenlose Wellenform aus dem Form-Regler", -1 },
          } },
        { classOf<lw::Noise>(lw::makeNoise), "noise", "Rauschen",
          "Weißes, rosa und braunes Rauschen.",
          lw::sources, 7, 1, lw::DisplayKind::none, 0, 0,
          {
              { "level", "Pegel", 0, 1, 1, 0, Unit::percent, knob, false, -1, {}, "" },
              { "poly", "Kanäle", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Mono", "Je Stimme" },
                "Je Stimme: eigenes Rauschen für jede gespielte Note" },
          },
          {},
          {
              { "white", "Weiß", "", -1 },
              { "pink", "Rosa", "", -1 },
              { "brown", "Braun", "", -1 },
          } },
        { classOf<lw::PluckedString>(lw::makePluckedString), "string", "Saite",
          "Gezupfte Saite (Karplus-Strong). Spielt ohne Kabel die Noten der Klaviatur und klingt von selbst "
          "aus.",
          lw::sources, 9, 2, lw::DisplayKind::none, 0, 0,
          {
              { "decay", "Ausklang", 0.1f, 15, 2.5f, 2, Unit::seconds, knob, false, -1, {}, "" },
              { "bright", "Helligkeit", 0, 1, 0.6f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "pluck", "Anschlag", 0, 1, 0.7f, 0, Unit::percent, knob, false, -1, {}, "Weich bis hart gezupft" },
              { "tune", "Stimmung", -12, 12, 0, 0, Unit::semitones, knob, true, -1, {}, "Grobstimmung in ganzen Halbtönen" },
              { "fine", "Fein", -100, 100, 0, 0, Unit::cents, small, false, -1, {}, "Feinstimmung in Cent" },
          },
          {
              { "voct", "V/Okt", "Frei: Noten aus DAW/Klaviatur", -1 },
              { "gate", "Zupfen", "Steigende Flanke zupft. Frei: Tastenanschlag", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
    };
    // clang-format on
    return rows;
}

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

TEST(ModuleRecords, Sources)
{
    expectBuilder(lw::addSourceModules, sourcesRows());
}

TEST(ModuleRecords, Filters)
{
    expectBuilder(lw::addFilterModules, filtersRows());
}
} // namespace
