#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"

#include <memory>

namespace lw
{
// Stereo-linked feed-forward compressor: one gain, worked out in decibels from
// the louder channel or from the side-chain, rides both channels.
// Type "comp".
class Compressor : public Module
{
public:
    enum ParamId : int
    {
        thresholdParam,
        ratioParam,
        makeupParam,
        attackParam,
        releaseParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        leftInput,
        rightInput,
        sideInput,
        inputsLen
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };
    // The gain reduction, 12 dB at full.
    enum MeterId : int
    {
        reductionMeter,
        metersLen
    };

    static ModuleSpec record();

    float envelope = 0.0f; // gain reduction in dB, 0 = none

    void process(const ProcessContext& context) override;

private:
    Memo<1> makeup;
    Memo<2> attackCoefficient, releaseCoefficient;

    void render(const ProcessContext& context);
};

// The factory of the "comp" type.
std::unique_ptr<Module> makeCompressor();
} // namespace lw
