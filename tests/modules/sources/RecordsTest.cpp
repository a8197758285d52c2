// The records of the sources as the rack, the menus and patches see them.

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

// Passes the builder function itself, not its result, together with the expected table to the kit
// helper.
TEST(ModuleRecords, Sources)
{
    expectBuilder(lw::addSourceModules, sourcesRows());
}
} // namespace
