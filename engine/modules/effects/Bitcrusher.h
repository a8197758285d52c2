#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"

#include <memory>

namespace lw
{
// Per-voice amplitude quantisation and sample-and-hold rate reduction.
// Type "crush".
class Bitcrusher : public Module
{
public:
    enum ParamId : int
    {
        bitsParam,
        downsampleParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    float counter[maxVoices] = {}; // keeps its fraction between holds
    float held[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    Memo<1> stepsMemo;

    void render(const ProcessContext& context);
};

// The factory of the "crush" type.
std::unique_ptr<Module> makeBitcrusher();
} // namespace lw
