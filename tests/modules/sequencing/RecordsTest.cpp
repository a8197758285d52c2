// The records of the sequencing types as the rack, the menus and patches see them.

#include "engine/modules/sequencing/Arpeggiator.h"
#include "engine/modules/sequencing/Clock.h"
#include "engine/modules/sequencing/MidiToCv.h"
#include "engine/modules/sequencing/Quantizer.h"
#include "engine/modules/sequencing/StepSequencer.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace lwtest;
using lw::Unit;

// Builds the expected registry rows for the five sequencing types once, as a function-local
// static, and returns them by reference. Each row gives the class with its factory, the type id
// used by patches and harnesses, the shown name and description, the category and a run of layout
// numbers. Then come the parameters (id, label, range, default, unit, widget, choice labels, hint
// text), the inputs and the outputs. The type ids "seq" and "quant" are the ones the harness tests
// construct. Choice labels are ordered, so a stored value of 1 selects the second label.
const std::vector<TypeRow>& sequencingRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { classOf<lw::MidiToCv>(lw::makeMidiToCv), "midi", "MIDI-Eingang",
          "Die Noten aus DAW, MIDI-Keyboard und Klaviatur als Steuerspannungen, polyphon.",
          lw::sequencing, 10, 0, lw::DisplayKind::none, 0, 0,
          {},
          {},
          {
              { "voct", "V/Okt", "", -1 },
              { "gate", "Gate", "", -1 },
              { "vel", "Anschlag", "0 bis 10 V", -1 },
              { "at", "Druck", "Aftertouch 0 bis 10 V", -1 },
              { "retrig", "Trigger", "Kurzer Impuls bei jedem Anschlag", -1 },
              { "bend", "Bend", "Pitch-Bend -5 bis +5 V", -1 },
              { "mod", "Modrad", "0 bis 10 V", -1 },
          } },
        { classOf<lw::Clock>(lw::makeClock), "clock", "Taktgeber",
          "Taktimpulse in Vierteln, Achteln, Sechzehnteln, Halben und Ganzen, frei oder im Takt der DAW.",
          lw::sequencing, 10, 2, lw::DisplayKind::none, 0, 1,
          {
              { "bpm", "Tempo", 30, 300, 120, 0, Unit::bpm, knob, false, 0, {}, "" },
              { "source", "Quelle", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Intern", "DAW" },
                "DAW: folgt Tempo und Transport des Hosts" },
              { "run", "Lauf", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Stopp", "Läuft" }, "Nur für die interne Quelle" },
              { "pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
          },
          {
              { "reset", "Reset", "", -1 },
          },
          {
              { "x1", "1/4", "", -1 },
              { "x2", "1/8", "", -1 },
              { "x4", "1/16", "", -1 },
              { "d2", "1/2", "", -1 },
              { "d4", "1/1", "", -1 },
              { "reset", "Reset", "Impuls beim Start", -1 },
          } },
        { classOf<lw::StepSequencer>(lw::makeStepSequencer), "seq", "Sequenzer",
          "Acht Schritte mit Tonhöhe und Gate. Ohne Takt-Kabel läuft er im Tempo der DAW.",
          lw::sequencing, 30, 8, lw::DisplayKind::none, 0, 8,
          {
              { "step1", "1", -12, 24, 0, 0, Unit::semitones, small, false, 0, {}, "" },
              { "step2", "2", -12, 24, 0, 0, Unit::semitones, small, false, 1, {}, "" },
              { "step3", "3", -12, 24, 0, 0, Unit::semitones, small, false, 2, {}, "" },
              { "step4", "4", -12, 24, 0, 0, Unit::semitones, small, false, 3, {}, "" },
              { "step5", "5", -12, 24, 0, 0, Unit::semitones, small, false, 4, {}, "" },
              { "step6", "6", -12, 24, 0, 0, Unit::semitones, small, false, 5, {}, "" },
              { "step7", "7", -12, 24, 0, 0, Unit::semitones, small, false, 6, {}, "" },
              { "step8", "8", -12, 24, 0, 0, Unit::semitones, small, false, 7, {}, "" },
              { "gate1", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate2", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate3", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate4", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate5", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate6", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate7", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "gate8", "Gate", 0, 1, 1, 0, Unit::choice, choice, true, -1, { "Aus", "An" }, "" },
              { "length", "Schritte", 1, 8, 8, 0, Unit::integer, small, true, -1, {}, "" },
              { "gatelen", "Gatelänge", 0.05f, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
              { "quant", "Raster", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Halbtöne", "Frei" }, "" },
              { "div", "Takt", 0, 5, 1, 0, Unit::choice, choice, true, -1, { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" },
                "Notenwert der internen Uhr (ohne Takt-Kabel)" },
          },
          {
              { "clock", "Takt", "Frei: interne Uhr im DAW-Tempo", -1 },
              { "reset", "Reset", "", -1 },
              { "transpose", "Transp.", "Wird zur Tonhöhe addiert (1 V/Okt)", -1 },
          },
          {
              { "voct", "V/Okt", "", -1 },
              { "gate", "Gate", "", -1 },
              { "eoc", "Ende", "Impuls am letzten Schritt", -1 },
          } },
        { classOf<lw::Arpeggiator>(lw::makeArpeggiator), "arp", "Arpeggiator",
          "Spielt die gehaltenen Tasten nacheinander, im Tempo der DAW oder eines Taktgebers.",
          lw::sequencing, 12, 3, lw::DisplayKind::none, 0, 1,
          {
              { "mode", "Richtung", 0, 4, 0, 0, Unit::choice, choice, true, -1,
                { "Auf", "Ab", "Auf & Ab", "Zufall", "Gespielt" }, "" },
              { "octaves", "Oktaven", 1, 4, 1, 0, Unit::integer, small, true, -1, {}, "" },
              { "div", "Takt", 0, 5, 3, 0, Unit::choice, choice, true, -1, { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" }, "" },
              { "gatelen", "Gatelänge", 0.05f, 1, 0.5f, 0, Unit::percent, small, false, -1, {}, "" },
              { "latch", "Halten", 0, 1, 0, 0, Unit::choice, choice, true, -1, { "Aus", "An" },
                "Spielt weiter, wenn die Tasten losgelassen sind" },
          },
          {
              { "clock", "Takt", "Frei: interne Uhr im DAW-Tempo", -1 },
              { "reset", "Reset", "", -1 },
          },
          {
              { "voct", "V/Okt", "", -1 },
              { "gate", "Gate", "", 0 },
          } },
        { classOf<lw::Quantizer>(lw::makeQuantizer), "quant", "Quantisierer",
          "Rastet Tonhöhen auf die Töne einer Tonleiter ein.",
          lw::sequencing, 8, 1, lw::DisplayKind::none, 0, 0,
          {
              { "scale", "Skala", 0, 8, 1, 0, Unit::choice, choice, true, -1,
                { "Chromatisch", "Dur", "Moll", "Dorisch", "Mixolydisch", "Pentatonik Dur", "Pentatonik Moll", "Blues", "Ganzton" }, "" },
              { "root", "Grundton", 0, 11, 0, 0, Unit::choice, choice, true, -1,
                { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H" }, "" },
              { "transpose", "Transponieren", -12, 12, 0, 0, Unit::semitones, small, false, -1, {}, "" },
          },
          {
              { "in", "Eingang", "", -1 },
          },
          {
              { "out", "Ausgang", "", -1 },
              { "trig", "Wechsel", "Impuls bei jedem neuen Ton", -1 },
          } },
    };
    // clang-format on
    return rows;
}

// Several tests rely on these defaults with no setParam. The quantizer's scale default of 1 is
// "Dur" and its root default of 0 is "C", which is why an untouched quantizer snaps to C major.
// The sequencer's "div" default of 1 is "1/8", which at 120 BPM and 48 kHz gives the 12000-sample
// initial period named in the sequencer tests. Its six division labels must match
// lw::stepDivisions, and the nine scale labels must match lw::scaleNames, each checked in its own
// test.
TEST(ModuleRecords, Sequencing)
{
    // Hands the registration function and the expected rows to the kit's expectBuilder. Any change
    // to a parameter's range, default, label order or hint, or to a port list, needs the matching
    // edit here.
    expectBuilder(lw::addSequencingModules, sequencingRows());
}
} // namespace
