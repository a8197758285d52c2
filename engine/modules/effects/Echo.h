#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/OnePole.h"
#include "engine/Module.h"
#include "engine/dsp/Memo.h"

#include <memory>
#include <string>
#include <vector>

namespace lw
{
// The echo's note values; index = "sync" choice value, 0 = free time.
const std::vector<std::string>& delayDivisions();

// Stereo delay up to 4 s, free or in note values of the host tempo, with a
// saturated, low-passed feedback path and a ping-pong mode.
// Type "delay".
class Echo : public Module
{
public:
    enum ParamId : int
    {
        timeParam,
        feedbackParam,
        mixParam,
        syncParam,
        toneParam,
        pingpongParam,
        paramsLen
    };
    enum InputId : int
    {
        leftInput,
        rightInput,
        timeInput,
        inputsLen
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };

    static ModuleSpec record();

    DelayLine left;
    DelayLine right;
    float smoothedDelay = -1.0f; // samples; -1 = jump to the first target
    float toneLeft = 0.0f;
    float toneRight = 0.0f;
    // Zeros written in a row to both lines; a whole line's worth means they hold nothing.
    int32_t silentWrites = 0;

    // Bytes prepare allocates at a rate: two lines of a little over the longest time.
    static double memoryNeed(float rate);

    void prepare(float newSampleRate) override;
    void prepareWithoutMemory(float newSampleRate) override;
    void process(const ProcessContext& context) override;

private:
    struct Tone
    {
        float feedback, mix, alpha, keep; // keep = 1 - alpha
        bool pingPong;

        float step(float state, float input) const { return smoothWeighted(state, input, alpha, keep); }
    };
    bool isSilent(const float* inL, const float* inR, int n) const;
    void passSilence(int n);
    void processSamples(const Tone& tone, const float* delays, const float* inL, const float* inR, int n);
    void processRows(const Tone& tone, const float* delays, const float* inL, const float* inR, int n);

    // The tone filter's coefficient, worked out only when the knob or the rate moves.
    Memo<2> toneCoefficient;
};

// The factory of the "delay" type.
std::unique_ptr<Module> makeEcho();
} // namespace lw
