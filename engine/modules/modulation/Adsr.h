#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"
#include "engine/ModuleSpec.h"
#include "engine/dsp/GateDetector.h"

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
    enum MeterId : int
    {
        levelMeter,
        metersLen
    };

    static ModuleSpec record();

    struct VoiceState
    {
        // Double, so that the many small steps of a long attack add up to its set time.
        double level = 0.0;
        bool attacking = false;
    };

    VoiceState voiceStates[maxVoices] = {};
    GateDetector gateOpen[maxVoices];
    GateDetector retrigHigh[maxVoices];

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

    // The attack step and the one-pole factors from the times and the rate:
    // the exp runs only when one of those moves.
    Memo<2, double> attackStep;
    Memo<2> decayCoefficient, releaseCoefficient;

    void render(const ProcessContext& context);
};

// The factory of the "adsr" type.
std::unique_ptr<Module> makeAdsr();
} // namespace lw
