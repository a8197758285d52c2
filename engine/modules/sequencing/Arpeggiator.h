/*
 * Declares the arpeggiator's ids and the state it keeps across blocks: the collected note set,
 * pattern length and position, the note being played, the release flag used by latch, a StepClock
 * and a generator started from a fixed seed.
 */
#pragma once

#include "engine/modules/sequencing/StepClock.h"

#include <memory>

namespace lw
{
// Plays the held keys one after another as a monophonic pitch and gate.
// Type "arp".
class Arpeggiator : public Module
{
public:
    enum ParamId : int
    {
        modeParam,
        octavesParam,
        divisionParam,
        gateLengthParam,
        latchParam,
        paramsLen
    };
    enum InputId : int
    {
        clockInput,
        resetInput,
        inputsLen
    };
    enum OutputId : int
    {
        voctOutput,
        gateOutput,
        outputsLen
    };
    enum MeterId : int
    {
        gateMeter,
        metersLen
    };

    static ModuleSpec record();

    static constexpr int maxNotes = 32;
    static constexpr uint32_t seed = 0x2545F491u;

    int32_t notes[maxNotes] = {};
    int32_t noteCount = 0;
    int32_t patternLength = 0;
    // -1 means before the first step, so the next tick moves to 0.
    int32_t position = -1;
    int32_t currentNote = 60;
    // True while no key is held; with latch, the next key clears the old set.
    bool allReleased = true;
    StepClock clock;
    Xorshift rng { seed };

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
    void collectNotes(const ProcessContext& context, bool latch);
    int32_t noteAt(int mode, int total);
};

// The factory of the "arp" type.
std::unique_ptr<Module> makeArpeggiator();
} // namespace lw
