// The records of the effects as the rack, the menus and patches see them.

#include "engine/modules/effects/Bitcrusher.h"
#include "engine/modules/effects/Chorus.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/modules/effects/Echo.h"
#include "engine/modules/effects/Overdrive.h"
#include "engine/modules/effects/Phaser.h"
#include "engine/modules/effects/Reverb.h"
#include "engine/modules/effects/RingModulator.h"
#include "engine/modules/effects/Wavefolder.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

// Builds, once and as a static, the expected records of the nine effect modules. Each row holds
// the class and its factory, the id the harness tests use ("drive", "phaser", "reverb"), the shown
// name, a description, the category and layout numbers. It then lists the parameters (id, label,
// minimum, maximum, default, unit, control kind, choice labels, hint), followed by the inputs and
// the outputs. Every label and hint is compared verbatim, so any change to a module's text, range
// or default must be repeated here. Choice ranges end at the label count less one: "sync" runs 0
// to 10 for eleven labels, and "type" runs 0 to 3 for four.
const std::vector<TypeRow>& effectsRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::Echo>(lw::makeEcho), "delay", "Echo",
          "Stereo-Delay bis 4 Sekunden, frei oder im Takt der DAW, mit Ping-Pong.",
          lw::effects, 12, 3, lw::DisplayKind::none, 0, 0,
          {
              { "time", "Zeit", 0.001f, 4, 0.35f, 0.4f, Unit::seconds, knob, false, -1, {}, "" },
              { "feedback", "Rückkopplung", 0, 1.05f, 0.4f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 0.3f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "sync", "Takt", 0, 10, 0, 0, Unit::choice, choice, true, -1,
                { "Frei", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/1" },
                "Frei: Zeit-Regler. Sonst Notenwert im DAW-Tempo" },
              { "tone", "Farbe", 300, 18000, 6000, 3000, Unit::hertz, small, false, -1, {}, "Tiefpass in der Rückkopplung" },
              { "pingpong", "Ping-Pong", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
          },
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
              { "time", "Zeit", "Modulation der Zeit (5 V = doppelt so lang)", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
        { classOf<lw::Reverb>(lw::makeReverb), "reverb", "Hall",
          "Stereo-Hall vom kleinen Raum bis zur Kathedrale.",
          lw::effects, 12, 3, lw::DisplayKind::none, 0, 0,
          {
              { "size", "Größe", 0, 1, 0.7f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "damp", "Dämpfung", 0, 1, 0.45f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 0.3f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "width", "Breite", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
              { "predelay", "Vorverz.", 0, 0.2f, 0.02f, 0, Unit::seconds, small, false, -1, {}, "Verzögerung vor dem Hall" },
          },
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
        { classOf<lw::Chorus>(lw::makeChorus), "chorus", "Chorus",
          "Breiter, schwebender Stereo-Chorus.",
          lw::effects, 9, 2, lw::DisplayKind::none, 0, 0,
          {
              { "rate", "Tempo", 0.05f, 6, 0.6f, 1, Unit::hertz, knob, false, -1, {}, "" },
              { "depth", "Tiefe", 0, 1, 0.5f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 0.5f, 0, Unit::percent, knob, false, -1, {}, "" },
          },
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
        { classOf<lw::Phaser>(lw::makePhaser), "phaser", "Phaser",
          "Sechsstufiger Stereo-Phaser.",
          lw::effects, 9, 2, lw::DisplayKind::none, 0, 0,
          {
              { "rate", "Tempo", 0.02f, 8, 0.4f, 0.8f, Unit::hertz, knob, false, -1, {}, "" },
              { "depth", "Tiefe", 0, 1, 0.7f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "feedback", "Rückkopplung", 0, 0.9f, 0.4f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 0.6f, 0, Unit::percent, knob, false, -1, {}, "" },
          },
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
        { classOf<lw::Overdrive>(lw::makeOverdrive), "drive", "Verzerrer",
          "Sättigung bis Fuzz, mit Klangfarbe und Pegel.",
          lw::effects, 10, 2, lw::DisplayKind::none, 0, 0,
          {
              { "drive", "Drive", 0, 1, 0.4f, 0, Unit::percent, knob, false, -1, {}, "" },
              { "type", "Art", 0, 3, 0, 0, Unit::choice, choice, true, -1, { "Weich", "Hart", "Röhre", "Fuzz" }, "" },
              { "tone", "Farbe", 500, 18000, 7000, 3500, Unit::hertz, small, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
              { "level", "Pegel", -24, 6, -3, 0, Unit::decibels, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "drive", "Drive", "10 V = voller Drive", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Wavefolder>(lw::makeWavefolder), "folder", "Falter",
          "Wavefolder: faltet die Welle zurück und erzeugt neue Obertöne, ideal mit Hüllkurve am "
          "Falten-Eingang.",
          lw::effects, 8, 1, lw::DisplayKind::none, 0, 0,
          {
              { "fold", "Falten", 1, 12, 2, 0, Unit::number, small, false, -1, {}, "" },
              { "symmetry", "Symmetrie", -1, 1, 0, 0, Unit::percent, small, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
              { "fold", "Falten", "2 V = eine Faltstufe mehr", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Bitcrusher>(lw::makeBitcrusher), "crush", "Bitreduzierer",
          "Weniger Bits und Abtastrate: Lo-Fi und Digitalkrach.",
          lw::effects, 8, 1, lw::DisplayKind::none, 0, 0,
          {
              { "bits", "Bits", 1, 16, 8, 0, Unit::number, small, false, -1, {}, "" },
              { "downsample", "Teiler", 1, 64, 4, 8, Unit::divider, small, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::RingModulator>(lw::makeRingModulator), "ring", "Ringmodulator",
          "Multipliziert zwei Signale: Glocken und Metall. Ohne Träger-Kabel mit eingebautem Sinus.",
          lw::effects, 8, 1, lw::DisplayKind::none, 0, 0,
          {
              { "freq", "Träger", 1, 5000, 220, 300, Unit::hertz, knob, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "a", "Eingang", "", -1 },
              { "b", "Träger", "Frei: eingebauter Sinus", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
          } },
        { classOf<lw::Compressor>(lw::makeCompressor), "comp", "Kompressor",
          "Stereo-Kompressor mit Sidechain-Eingang.",
          lw::effects, 12, 3, lw::DisplayKind::none, 0, 1,
          {
              { "threshold", "Schwelle", -48, 0, -18, 0, Unit::decibels, knob, false, 0, {}, "" },
              { "ratio", "Verhältnis", 1, 20, 4, 4, Unit::ratio, knob, false, -1, {}, "" },
              { "makeup", "Aufholen", 0, 24, 4, 0, Unit::decibels, knob, false, -1, {}, "" },
              { "attack", "Attack", 0.0001f, 0.1f, 0.005f, 0.01f, Unit::seconds, small, false, -1, {}, "" },
              { "release", "Release", 0.01f, 2, 0.15f, 0.2f, Unit::seconds, small, false, -1, {}, "" },
              { "mix", "Mix", 0, 1, 1, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
              { "side", "Sidechain", "Steuert die Kompression statt des Eingangs", -1 },
          },
          {
              { "l", "L", "", -1 },
              { "r", "R", "", -1 },
          } },
    };
    // clang-format on
    return rows;
}

// The records give the defaults that the other effect tests override. Examples are the reverb's
// 0.02 s predelay and the phaser's 0.7 depth. Overdrive choice 1, "Hart", is the hard clip the
// overdrive tests select. The phaser's 0.9 feedback maximum is the value its ring-out test uses.
TEST(ModuleRecords, Effects)
{
    // Passes the registration function and the expected rows to expectBuilder, which compares what
    // lw::addEffectModules registers against the table. The compressor is the only row whose last
    // layout field and whose threshold's index field differ from the others.
    expectBuilder(lw::addEffectModules, effectsRows());
}
} // namespace
