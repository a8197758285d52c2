#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// White, pink and brown noise; one noise for the instrument or one per voice.
class Noise : public Module
{
public:
    struct VoiceState
    {
        float pink[7] = {};
        float brown = 0.0f;
    };

    VoiceState voiceState[maxVoices];
    Xorshift rng;

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeNoise();
ModuleSpec makeNoiseSpec();
} // namespace lw
