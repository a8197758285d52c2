// The records of the utilities as the rack, the menus and patches see them.

#include "engine/modules/utilities/Attenuverter.h"
#include "engine/modules/utilities/Crossfader.h"
#include "engine/modules/utilities/CvMixer.h"
#include "engine/modules/utilities/Mixer.h"
#include "engine/modules/utilities/Scope.h"
#include "engine/modules/utilities/Vca.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

// Built once on first call as a function-local static and returned by reference, so every caller
// sees the same table. Rows run mixer, vca, atten, cvmix, xfade, scope; each gives the class with
// its make function, the id, the German name and description, then its parameters, inputs and
// outputs. The mixer's parameters repeat level, pan, mute for channels 1 to 12 and end with
// master, 37 in all. The scope lists no outputs. Ids such as level1, a and b recur across modules,
// and atten uses a and b for both an input and an output.
const std::vector<TypeRow>& utilitiesRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::Mixer>(lw::makeMixer), "mixer", "Mischpult",
          "Stereo-Mischpult: Sobald ein Kanal belegt ist, kommt ein neuer Fader dazu (bis 12). Die Ausgänge L "
          "und R passen direkt auf den festen Stereo-Ausgang.",
          lw::utilities, 12, 0, lw::DisplayKind::none, 0, 14,
          {
              { "level1", "Pegel 1", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 0, {}, "" },
              { "pan1", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute1", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level2", "Pegel 2", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 1, {}, "" },
              { "pan2", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute2", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level3", "Pegel 3", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 2, {}, "" },
              { "pan3", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute3", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level4", "Pegel 4", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 3, {}, "" },
              { "pan4", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute4", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level5", "Pegel 5", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 4, {}, "" },
              { "pan5", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute5", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level6", "Pegel 6", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 5, {}, "" },
              { "pan6", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute6", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level7", "Pegel 7", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 6, {}, "" },
              { "pan7", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute7", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level8", "Pegel 8", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 7, {}, "" },
              { "pan8", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute8", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level9", "Pegel 9", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 8, {}, "" },
              { "pan9", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute9", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level10", "Pegel 10", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 9, {}, "" },
              { "pan10", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute10", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level11", "Pegel 11", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 10, {}, "" },
              { "pan11", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute11", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "level12", "Pegel 12", 0, 1.4f, 0.8f, 0, Unit::gain, fader, false, 11, {}, "" },
              { "pan12", "Pan", -1, 1, 0, 0, Unit::pan, small, false, -1, {}, "" },
              { "mute12", "Stumm", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "M", "M" }, "" },
              { "master", "Summe", 0, 1.4f, 1, 0, Unit::gain, fader, false, -1, {}, "" },
          },
          {
              { "in1", "1", "", -1 },
              { "in2", "2", "", -1 },
              { "in3", "3", "", -1 },
              { "in4", "4", "", -1 },
              { "in5", "5", "", -1 },
              { "in6", "6", "", -1 },
              { "in7", "7", "", -1 },
              { "in8", "8", "", -1 },
              { "in9", "9", "", -1 },
              { "in10", "10", "", -1 },
              { "in11", "11", "", -1 },
              { "in12", "12", "", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
        { classOf<lw::Vca>(lw::makeVca), "vca", "VCA",
          "Spannungsgesteuerter Verstärker: macht aus dem Dauerton eines Oszillators eine Note. Ohne CV-Kabel "
          "öffnet er bei gedrückter Taste (pro Stimme), mit Hüllkurve am CV-Eingang folgt er ihr.",
          lw::utilities, 7, 1, lw::DisplayKind::none, 0, 1,
          {
              { "level", "Pegel", 0, 1, 1, 0, Unit::percent, knob, false, -1, {}, "" },
              { "curve", "Kennlinie", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Linear", "Expo" }, "" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "cv", "CV", "0 bis 10 V, z. B. von einer Hüllkurve. Frei: öffnet bei gedrückter Taste", 0 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Attenuverter>(lw::makeAttenuverter), "atten", "Abschwächer",
          "Zweifach Abschwächen, Umkehren und Verschieben. Ohne Eingang eine feste Spannung.",
          lw::utilities, 8, 2, lw::DisplayKind::none, 0, 0,
          {
              { "scale1", "Stärke A", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
              { "offset1", "Versatz A", -10, 10, 0, 0, Unit::volts, small, false, -1, {}, "" },
              { "scale2", "Stärke B", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
              { "offset2", "Versatz B", -10, 10, 0, 0, Unit::volts, small, false, -1, {}, "" },
          },
          {
              { "a", "Ein A", "", -1 },
              { "b", "Ein B", "", -1 },
          },
          {
              { "a", "Aus A", "", -1 },
              { "b", "Aus B", "", -1 },
          } },
        { classOf<lw::CvMixer>(lw::makeCvMixer), "cvmix", "CV-Mischer",
          "Addiert Steuerspannungen und Gleichspannung (DC-gekoppelt). Jeder Eingang hat einen Abschwächer von "
          "-100 % (umgepolt) bis +100 %, dazu ein Versatz. Einkanalige Signale wirken auf alle Stimmen, z. B. "
          "ein LFO als Vibrato zur polyphonen Tonhöhe.",
          lw::utilities, 12, 4, lw::DisplayKind::none, 0, 1,
          {
              { "level1", "Ein 1", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 1, negativ = umgepolt" },
              { "level2", "Ein 2", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 2, negativ = umgepolt" },
              { "level3", "Ein 3", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 3, negativ = umgepolt" },
              { "level4", "Ein 4", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 4, negativ = umgepolt" },
              { "level5", "Ein 5", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 5, negativ = umgepolt" },
              { "level6", "Ein 6", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "Anteil von Eingang 6, negativ = umgepolt" },
              { "offset", "Versatz", -10, 10, 0, 0, Unit::volts, small, false, 0, {}, "Feste Spannung, die zur Summe kommt" },
          },
          {
              { "in1", "1", "", -1 },
              { "in2", "2", "", -1 },
              { "in3", "3", "", -1 },
              { "in4", "4", "", -1 },
              { "in5", "5", "", -1 },
              { "in6", "6", "", -1 },
          },
          {
              { "sum", "Summe", "Summe aller Eingänge plus Versatz, begrenzt auf ±12 V", -1 },
              { "inv", "Invers", "Die Summe umgepolt", -1 },
          } },
        { classOf<lw::Crossfader>(lw::makeCrossfader), "xfade", "Überblender",
          "Blendet zwischen zwei Signalen über, von Hand oder per Steuerspannung.",
          lw::utilities, 8, 1, lw::DisplayKind::none, 0, 0,
          {
              { "fade", "Blende", 0, 1, 0.5f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "depth", "CV-Tiefe", -1, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "a", "A", "", -1 },
              { "b", "B", "", -1 },
              { "cv", "Blende", "10 V = ganz B", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Scope>(lw::makeScope), "scope", "Oszilloskop",
          "Zeigt zwei Signale als Kurve. Gelb: Kanal 1, Blau: Kanal 2 (jeweils die erste Stimme).",
          lw::utilities, 16, 3, lw::DisplayKind::scope, 170, 0,
          {
              { "time", "Zeit", 0.005f, 2, 0.03f, 0.05f, Unit::seconds, small, false, -1, {}, "" },
              { "range", "Bereich", 1, 12, 6, 0, Unit::volts, small, false, -1, {}, "" },
              { "trigger", "Trigger", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
          },
          {
              { "a", "Kanal 1", "", -1 },
              { "b", "Kanal 2", "", -1 },
          },
          {} },
    };
    // clang-format on
    return rows;
}

// One test for the whole utilities category: all six rows go through a single expectBuilder call.
TEST(ModuleRecords, Utilities)
{
    // The builder is passed as a function, not called here, alongside the shared table from
    // utilitiesRows.
    expectBuilder(lw::addUtilityModules, utilitiesRows());
}
} // namespace
