#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Six first-order allpass stages per side, swept exponentially by a sine LFO,
// with feedback; the right sweep runs a quarter cycle ahead.
class Phaser : public Module
{
public:
    enum ParamId : int
    {
        rateParam,
        depthParam,
        feedbackParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        leftInput,
        rightInput,
        inputsLen
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };

    static ModuleSpec record();

    static constexpr int stageCount = 6;

    float lfoPhase = 0.0f;
    float feedback[2] = {};
    float stages[2][stageCount] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "phaser" type.
std::unique_ptr<Module> makePhaser();
} // namespace lw
