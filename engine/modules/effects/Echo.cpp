#include "Echo.h"

#include "engine/FastMath.h"
#include "Stereo.h"

#include <algorithm>
#include <cmath>

namespace lw
{
const std::vector<std::string>& delayDivisions()
{
    static const std::vector<std::string> names { "Frei", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/1" };
    return names;
}

Echo::Echo()
{
    const std::vector<std::string>& names = delayDivisions();
    for (int k = 1; k < divisionCount; ++k)
        divisionBeats[k] = parseDivision(names[static_cast<size_t>(k)]);
}

void Echo::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    const int wanted = static_cast<int>(4.2f * newSampleRate);
    left.allocate(wanted);
    right.allocate(wanted);
    smoothedDelay = -1.0f;
}

namespace
{
constexpr float minSeconds = 0.001f;
constexpr float maxSeconds = 4.0f;
constexpr float glide = 0.0006f;

float clampSeconds(float seconds)
{
    return std::min(std::max(seconds, minSeconds), maxSeconds);
}
} // namespace

void Echo::process(const ProcessContext& context)
{
    beginStereo(*this);
    const int n = context.numSamples;
    if (left.empty() || right.empty())
    {
        silenceOutputs(*this, n);
        return;
    }

    const float fs = context.sampleRate;
    const int division = std::min(static_cast<int>(param(syncParam)), divisionCount - 1);
    float baseSeconds = param(timeParam);
    if (division > 0)
    {
        const double bpm = context.bpm > 20.0 ? context.bpm : 20.0;
        baseSeconds = static_cast<float>(divisionBeats[division] * 60.0 / bpm);
    }
    const float feedback = param(feedbackParam);
    const float mix = param(mixParam);
    const float alpha = onePoleLowpassCoefficient(param(toneParam), fs);
    const bool pingPong = param(pingpongParam) > 0.5f;
    const Signal* timeCv = inputs[timeInput];
    const float fixedTarget = clampSeconds(baseSeconds) * fs;
    const float longest = static_cast<float>(left.mask - 1);

    float* outL = outputs[leftOutput].data[0];
    float* outR = outputs[rightOutput].data[0];
    for (int s = 0; s < n; ++s)
    {
        float target = fixedTarget;
        if (timeCv != nullptr)
        {
            const float cv = finiteOr(readInput(timeCv, 0, s), 0.0f);
            target = clampSeconds(baseSeconds * std::exp2(0.2f * cv)) * fs;
        }
        if (! (smoothedDelay >= 0.0f))
            smoothedDelay = target;
        float next = smoothedDelay + (target - smoothedDelay) * glide;
        // Close to the target a float step rounds to nothing; creep on by one
        // step of resolution so the delay lands where it was set.
        if (next == smoothedDelay && next != target)
            next = std::nextafter(smoothedDelay, target);
        smoothedDelay = next;

        const float inL = sumLeft(inputs, s);
        const float inR = sumRight(inputs, s);

        const float d = smoothedDelay < 1.0f ? 1.0f : std::min(smoothedDelay, longest);
        const float yL = left.readLinear(d);
        const float yR = right.readLinear(d);

        toneLeft = smoothTowards(toneLeft, yL, alpha);
        toneRight = smoothTowards(toneRight, yR, alpha);

        if (pingPong)
        {
            left.write(5.0f * fast::tanh(0.2f * (0.5f * (inL + inR) + toneRight * feedback)));
            right.write(feedback * toneLeft);
        }
        else
        {
            left.write(5.0f * fast::tanh(0.2f * (toneLeft * feedback + inL)));
            right.write(5.0f * fast::tanh(0.2f * (toneRight * feedback + inR)));
        }

        outL[s] = (1.0f - mix) * inL + mix * yL;
        outR[s] = (1.0f - mix) * inR + mix * yR;
    }

    // The lines never hold a non-finite sample, but a poisoned memory must not
    // outlive the block that poisoned it.
    toneLeft = finiteOr(toneLeft, 0.0f);
    toneRight = finiteOr(toneRight, 0.0f);
    if (! std::isfinite(smoothedDelay))
        smoothedDelay = -1.0f;
}

ModuleSpec Echo::record()
{
    ModuleSpec spec = withStereoPorts(
        moduleRecord<Echo>({ "delay", "Echo", "Stereo-Delay bis 4 Sekunden, frei oder im Takt der DAW, mit Ping-Pong.", effects, 12, 3 }));
    spec.params = {
        ParamSpec("time", "Zeit", 0.001f, 4.0f, 0.35f, Unit::seconds).withCentre(0.4f),
        ParamSpec("feedback", "Rückkopplung", 0.0f, 1.05f, 0.4f, Unit::percent),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.3f, Unit::percent),
        ParamSpec::choice("sync", "Takt", delayDivisions(), 0).withDescription("Frei: Zeit-Regler. Sonst Notenwert im DAW-Tempo"),
        ParamSpec("tone", "Farbe", 300.0f, 18000.0f, 6000.0f, Unit::hertz)
            .withCentre(3000.0f)
            .withSmallKnob()
            .withDescription("Tiefpass in der Rückkopplung"),
        ParamSpec::choice("pingpong", "Ping-Pong", { "Aus", "An" }, 0),
    };
    spec.inputs.emplace_back("time", "Zeit", "Modulation der Zeit (5 V = doppelt so lang)", -1);
    return spec;
}
} // namespace lw
