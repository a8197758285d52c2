#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/DelayTap.h"
#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// A plucked string: a noise burst at each gate edge circulating in a damped
// delay loop tuned to the note.
// Type "string".
// Karplus-Strong plucked string (Karplus and Strong, Computer Music Journal, 1983).
class PluckedString : public Module
{
public:
    enum ParamId : int
    {
        decayParam,
        brightParam,
        pluckParam,
        tuneParam,
        fineParam,
        paramsLen
    };
    enum InputId : int
    {
        voctInput,
        gateInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    struct VoiceState
    {
        int32_t burstLeft = 0;
        float burstLp = 0.0f;
        float loopLp = 0.0f;
    };

    DelayLine lines[maxVoices];
    VoiceState voiceState[maxVoices];
    GateDetector gateHigh[maxVoices];
    Xorshift rng;
    HeldTunings heldTunings;

    // Bytes prepare allocates at a rate: a line per voice.
    static double memoryNeed(float rate);

    void prepare(float newSampleRate) override;
    void prepareWithoutMemory(float newSampleRate) override;
    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "string" type.
std::unique_ptr<Module> makePluckedString();
} // namespace lw
