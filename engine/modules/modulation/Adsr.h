#pragma once

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// Attack-decay-sustain-release envelope, one per voice. An unpatched gate
// plays the keyboard, so every note gets its own envelope.
class Adsr : public Module
{
public:
    enum ParamId : int
    {
        attackParam,
        decayParam,
        sustainParam,
        releaseParam,
        paramsLen
    };
    enum InputId : int
    {
        gateInput,
        retrigInput,
        inputsLen
    };
    enum OutputId : int
    {
        envOutput,
        invOutput,
        outputsLen
    };

    static ModuleSpec record();

    struct VoiceState
    {
        // Double, so that the many small steps of a long attack add up to its set time.
        double level = 0.0;
        bool attacking = false;
    };

    VoiceState voiceStates[maxVoices] = {};
    bool gateOpen[maxVoices] = {};
    bool retrigHigh[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    // Powers (1 - c)^k, k = 1 .. 32, of a one-pole coefficient c: the share of
    // the way still to go k samples into a decay or release, in double for the
    // level carried on and rounded to float for the samples. Kept while c holds.
    struct Powers
    {
        double coefficient = -1.0;
        double remaining[subBlockSize] = {};
        float rounded[subBlockSize] = {};

        const Powers& of(double c);
    };
    Powers decayPowers, releasePowers;

    // The attack step and the one-pole factors, and the times and rate they
    // came from: the exp runs only when one of those moves.
    struct Timing
    {
        float attack = -1.0f, decay = -1.0f, release = -1.0f, rate = 0.0f;
        double attackStep = 0.0, decayCoef = 0.0, releaseCoef = 0.0;
    };
    Timing timing;

    void render(const ProcessContext& context);
};
} // namespace lw
