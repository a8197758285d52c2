#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// White, pink and brown noise; one noise for the instrument or one per voice.
class Noise : public Module
{
public:
    enum ParamId : int
    {
        levelParam,
        polyParam,
        paramsLen
    };
    enum InputId : int
    {
        inputsLen
    };
    enum OutputId : int
    {
        whiteOutput,
        pinkOutput,
        brownOutput,
        outputsLen
    };

    static ModuleSpec record();

    struct VoiceState
    {
        float pink[7] = {};
        float brown = 0.0f;
    };

    VoiceState voiceState[maxVoices];
    Xorshift rng;

    void process(const ProcessContext& context) override;
};

// The factory of the "noise" type.
std::unique_ptr<Module> makeNoise();
} // namespace lw
