/*
 * Steps through the held keys on each clock tick. Each block, collectNotes refreshes the note set
 * from the context, and render derives the pattern length from mode, octaves and note count and
 * wraps position into it. For each sample, the StepClock reports reset and tick edges; a tick
 * advances position, and noteAt maps it to a note. Pitch is in volts per octave relative to note
 * 60, plus pitch bend, and the gate comes from the clock's gate counter.
 */
#include "engine/modules/sequencing/Arpeggiator.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include <algorithm>

namespace lw
{
namespace
{
// The values follow the order of the modeParam choices, starting at 0.
enum Mode
{
    up,
    down,
    upDown,
    random,
    asPlayed
};
} // namespace

void Arpeggiator::collectNotes(const ProcessContext& context, bool latch)
{
    // At most maxNotes held notes are read; none, or no list at all, counts as every key released.
    const int held = context.heldNotes != nullptr ? std::min(static_cast<int>(context.heldNoteCount), maxNotes) : 0;
    if (held <= 0)
    {
        allReleased = true;
        // Without latch, releasing empties the set; with latch, the set stays and keeps playing.
        if (! latch)
            noteCount = 0;
        return;
    }
    // With latch, the first key after all were up starts a new set.
    if (! latch || allReleased)
        noteCount = 0;
    allReleased = false;
    for (int h = 0; h < held && noteCount < maxNotes; ++h)
    {
        const int32_t note = context.heldNotes[h];
        // Duplicates are dropped, keeping the first-held order that asPlayed uses.
        if (std::find(notes, notes + noteCount, note) == notes + noteCount)
            notes[noteCount++] = note;
    }
}

int32_t Arpeggiator::noteAt(int mode, int total)
{
    // Sorting a copy leaves notes in the order the keys arrived.
    int32_t sorted[maxNotes];
    std::copy(notes, notes + noteCount, sorted);
    if (mode != asPlayed)
        std::sort(sorted, sorted + noteCount);

    int i = position;
    // With notes C, E and G and two octaves, total is 6 and index 4 gives sorted[1] + 12, E an
    // octave up. upDown with total 4 maps positions 0 to 5 to 0, 1, 2, 3, 2, 1. random ignores
    // position and picks any index below total.
    if (mode == down)
        i = total - position - 1;
    else if (mode == upDown)
        i = position < total ? position : 2 * total - position - 2;
    else if (mode == random)
        i = static_cast<int>(rng.next() % static_cast<uint32_t>(total));

    // All notes of one octave, then the same notes an octave higher.
    return sorted[i % noteCount] + 12 * (i / noteCount);
}

void Arpeggiator::process(const ProcessContext& context)
{
    render(context);
}

// Unfused clones: the clock positions must round as in the plain build.
LW_UNFUSED_CLONES void Arpeggiator::render(const ProcessContext& context)
{
    setOutputVoices(*this, 1);

    collectNotes(context, param(latchParam) > 0.5f);
    // Octave settings below 1 become 1.
    const int octaves = std::max(1, static_cast<int>(param(octavesParam)));
    const int mode = static_cast<int>(param(modeParam));
    const int total = octaves * noteCount;
    // upDown does not repeat the ends: a total of 3 gives 0, 1, 2, 1, a length of 4. With a total
    // of 2 or less it is just total.
    patternLength = mode == upDown && total > 2 ? 2 * total - 2 : total;
    // The set or the mode can shrink the pattern between blocks; wrapping keeps position a valid
    // index, and -1 stays -1.
    if (patternLength > 0 && position >= patternLength)
        position %= patternLength;

    const double beatsPerStep = stepBeats(param(divisionParam));
    const float gateLength = param(gateLengthParam);

    // When quiet is true, every sample takes empty edges instead of calling advance.
    const bool quiet = clock.skipQuietRow(inputs[clockInput], inputs[resetInput], context, context.numSamples, beatsPerStep);
    // Worked out again only when the note changes, not for every sample.
    auto pitchOf = [&context](int32_t note) { return static_cast<float>(note - 60) / 12.0f + context.pitchBend; };
    // Note 72 with no bend gives (72 - 60) / 12 = 1 V.
    float pitch = pitchOf(currentNote);
    for (int s = 0; s < context.numSamples; ++s)
    {
        const StepClock::Edges edges
            = quiet ? StepClock::Edges {} : clock.advance(inputs[clockInput], inputs[resetInput], context, s, beatsPerStep, false);
        if (edges.reset)
            position = -1;
        if (edges.tick && patternLength > 0)
        {
            position = (position + 1) % patternLength;
            currentNote = noteAt(mode, total);
            pitch = pitchOf(currentNote);
            clock.openGate(gateLength);
        }
        if (patternLength == 0)
            clock.gateCount = 0;

        outputs[voctOutput].data[0][s] = pitch;
        outputs[gateOutput].data[0][s] = clock.gateOutput();
    }

    setMeter(gateMeter, clock.gateCount > 0 ? 1.0f : 0.0f);
}

ModuleSpec Arpeggiator::record()
{
    return moduleRecord<Arpeggiator>("arp", "Arpeggiator",
                                     "Spielt die gehaltenen Tasten nacheinander, im Tempo der DAW oder eines Taktgebers.")
        .category(sequencing)
        .width(12)
        .columns(3)
        .param(modeParam, ParamSpec::choice("mode", "Richtung", { "Auf", "Ab", "Auf & Ab", "Zufall", "Gespielt" }, 0))
        .param(octavesParam, ParamSpec("octaves", "Oktaven", 1.0f, 4.0f, 1.0f, Unit::integer).withSmallKnob())
        .param(divisionParam, ParamSpec::choice("div", "Takt", stepDivisions(), 3))
        .param(gateLengthParam, ParamSpec("gatelen", "Gatelänge", 0.05f, 1.0f, 0.5f, Unit::percent).withSmallKnob())
        .param(latchParam,
               ParamSpec::choice("latch", "Halten", { "Aus", "An" }, 0).withDescription("Spielt weiter, wenn die Tasten losgelassen sind"))
        .input(clockInput, PortSpec("clock", "Takt", "Frei: interne Uhr im DAW-Tempo"))
        .input(resetInput, PortSpec("reset", "Reset"))
        .output(voctOutput, PortSpec("voct", "V/Okt"))
        .output(gateOutput, PortSpec("gate", "Gate", "", gateMeter));
}

std::unique_ptr<Module> makeArpeggiator()
{
    return makeModule<Arpeggiator>();
}
} // namespace lw
