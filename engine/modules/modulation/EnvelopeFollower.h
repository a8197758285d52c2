#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// Turns a signal's loudness into a control voltage and a gate, per voice.
// Type "follower".
class EnvelopeFollower : public Module
{
public:
    enum ParamId : int
    {
        gainParam,
        thresholdParam,
        attackParam,
        releaseParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        inputsLen
    };
    enum OutputId : int
    {
        envOutput,
        gateOutput,
        outputsLen
    };
    enum MeterId : int
    {
        envelopeMeter,
        metersLen
    };

    static ModuleSpec record();

    // Double, so that a slow attack still reaches its target.
    double envelope[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    Memo<1, double> gainMemo;
    Memo<2> attackCoefficient, releaseCoefficient;

    void render(const ProcessContext& context);
};

// The factory of the "follower" type.
std::unique_ptr<Module> makeEnvelopeFollower();
} // namespace lw
