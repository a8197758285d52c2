#include "engine/modules/effects/Echo.h"

#include "engine/dsp/FastMath.h"
#include "engine/block/Rings.h"
#include "engine/dsp/NoteValues.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/ZeroRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace lw
{
namespace
{
const char* const delayDivisionNames[] = { "Frei", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/1" };
constexpr int delayDivisionCount = static_cast<int>(std::size(delayDivisionNames));

// Quarter notes of each note value, parsed at load so the audio thread never parses text.
const std::array<double, delayDivisionCount> delayDivisionBeats = parseDivisions(delayDivisionNames);
} // namespace

const std::vector<std::string>& delayDivisions()
{
    static const std::vector<std::string> names(std::begin(delayDivisionNames), std::end(delayDivisionNames));
    return names;
}

namespace
{
float lineSamples(float sampleRate)
{
    return 4.2f * sampleRate;
}
} // namespace

double Echo::memoryNeed(float rate)
{
    return 2.0 * DelayLine::bytesFor(lineSamples(rate));
}

void Echo::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    const int wanted = static_cast<int>(lineSamples(newSampleRate));
    left.allocate(wanted);
    right.allocate(wanted);
    smoothedDelay = -1.0f;
    silentWrites = left.mask + 1; // fresh lines hold only zeros
}

void Echo::prepareWithoutMemory(float newSampleRate)
{
    sampleRate = newSampleRate;
    left.release();
    right.release();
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
    const int division = std::min(static_cast<int>(param(syncParam)), delayDivisionCount - 1);
    float baseSeconds = param(timeParam);
    if (division > 0)
    {
        const double bpm = context.bpm > 20.0 ? context.bpm : 20.0;
        baseSeconds = static_cast<float>(delayDivisionBeats[static_cast<size_t>(division)] * 60.0 / bpm);
    }
    const float feedback = param(feedbackParam);
    const float mix = param(mixParam);
    const float toneHz = param(toneParam);
    const float alpha = toneCoefficient({ toneHz, fs }, [&] { return onePoleLowpassCoefficient(toneHz, fs); });
    const bool pingPong = param(pingpongParam) > 0.5f;
    const Signal* timeCv = inputs[timeInput];
    const float fixedTarget = clampSeconds(baseSeconds) * fs;
    const float longest = static_cast<float>(left.mask - 1);

    // The glide of the delay time depends only on the knobs and the time input.
    float delays[subBlockSize];
    float shortest = longest;
    // At rest on a fixed time every step of the glide lands where it started.
    const bool resting = timeCv == nullptr && smoothedDelay == fixedTarget;
    if (resting)
    {
        shortest = smoothedDelay < 1.0f ? 1.0f : std::min(smoothedDelay, longest);
        std::fill(delays, delays + subBlockSize, shortest);
    }
    for (int s = 0; s < n && ! resting; ++s)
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
        delays[s] = smoothedDelay < 1.0f ? 1.0f : std::min(smoothedDelay, longest);
        shortest = std::min(shortest, delays[s]);
    }
    if (! resting)
        std::fill(delays + n, delays + subBlockSize, shortest); // read by nobody, but defined

    alignas(32) float inL[subBlockSize], inR[subBlockSize];
    sumStereoRows(inputs, inL, inR, rowLength(n));
    const Tone tone { feedback, mix, alpha, 1.0f - alpha, pingPong };
    // A delay longer than the sub-block never reads what the sub-block writes:
    // then all reads come first and the rest works on whole rows.
    if (isSilent(inL, inR, n))
        passSilence(n);
    else if (shortest > static_cast<float>(n + 1))
        processRows(tone, delays, inL, inR, n);
    else
        processSamples(tone, delays, inL, inR, n);
    // The lines never hold a non-finite sample, but a poisoned memory must not
    // outlive the block that poisoned it.
    toneLeft = finiteOr(toneLeft, 0.0f);
    toneRight = finiteOr(toneRight, 0.0f);
    if (! std::isfinite(smoothedDelay))
        smoothedDelay = -1.0f;
}

// Silent input, lines holding only zeros and tone filters at rest: every
// sample the full path would compute is zero, so only the write positions move.
LW_UNFUSED_CLONES bool Echo::isSilent(const float* inL, const float* inR, int n) const
{
    if (silentWrites <= left.mask || toneLeft != 0.0f || toneRight != 0.0f)
        return false;
    return isZeroRow(inL, n) && isZeroRow(inR, n);
}

void Echo::passSilence(int n)
{
    left.writePos = (left.writePos + n) & left.mask;
    right.writePos = (right.writePos + n) & right.mask;
    std::fill(outputs[leftOutput].data[0], outputs[leftOutput].data[0] + n, 0.0f);
    std::fill(outputs[rightOutput].data[0], outputs[rightOutput].data[0] + n, 0.0f);
}

LW_UNFUSED_CLONES void Echo::processSamples(const Tone& tone, const float* delays, const float* inL, const float* inR, int n)
{
    silentWrites = 0;
    float* outL = outputs[leftOutput].data[0];
    float* outR = outputs[rightOutput].data[0];
    for (int s = 0; s < n; ++s)
    {
        const float yL = left.readLinear(delays[s]);
        const float yR = right.readLinear(delays[s]);
        toneLeft = tone.step(toneLeft, yL);
        toneRight = tone.step(toneRight, yR);
        if (tone.pingPong)
        {
            left.write(5.0f * fast::tanh(0.2f * (0.5f * (inL[s] + inR[s]) + toneRight * tone.feedback)));
            right.write(tone.feedback * toneLeft);
        }
        else
        {
            left.write(5.0f * fast::tanh(0.2f * (toneLeft * tone.feedback + inL[s])));
            right.write(5.0f * fast::tanh(0.2f * (toneRight * tone.feedback + inR[s])));
        }
        outL[s] = (1.0f - tone.mix) * inL[s] + tone.mix * yL;
        outR[s] = (1.0f - tone.mix) * inR[s] + tone.mix * yR;
    }
}

namespace
{
LW_INLINE void mixRow(float* __restrict out, const float* __restrict in, const float* __restrict wet, float mix, int length)
{
    for (int s = 0; s < length; ++s)
        out[s] = (1.0f - mix) * in[s] + mix * wet[s];
}
} // namespace

// The same steps as processSamples, stage by stage over the sub-block: only
// the two tone filters stay serial, side by side.
LW_UNFUSED_CLONES void Echo::processRows(const Tone& tone, const float* delays, const float* inL, const float* inR, int n)
{
    const int length = rowLength(n);
    alignas(32) float yL[subBlockSize], yR[subBlockSize];
    // Both lines are written in step: one set of read positions serves both.
    RowTaps taps;
    findTaps(taps, left.mask, left.writePos, delays, n);
    readDelayedRow(left, taps, yL);
    readDelayedRow(right, taps, yR);
    alignas(32) float tL[subBlockSize], tR[subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        tL[s] = toneLeft = tone.step(toneLeft, yL[s]);
        tR[s] = toneRight = tone.step(toneRight, yR[s]);
    }
    for (int s = n; s < length; ++s)
        tL[s] = tR[s] = 0.0f;
    alignas(32) float wL[subBlockSize], wR[subBlockSize];
    if (tone.pingPong)
        for (int s = 0; s < length; ++s)
        {
            wL[s] = 5.0f * fast::tanh(0.2f * (0.5f * (inL[s] + inR[s]) + tR[s] * tone.feedback));
            wR[s] = tone.feedback * tL[s];
        }
    else
        for (int s = 0; s < length; ++s)
        {
            wL[s] = 5.0f * fast::tanh(0.2f * (tL[s] * tone.feedback + inL[s]));
            wR[s] = 5.0f * fast::tanh(0.2f * (tR[s] * tone.feedback + inR[s]));
        }
    int heard = 0;
    for (int s = 0; s < length; ++s)
        heard |= ((wL[s] != 0.0f) | (wR[s] != 0.0f)) & (s < n);
    silentWrites = heard == 0 ? std::min(silentWrites + n, left.mask + 1) : 0;
    writeFiniteRow(left, wL, n);
    writeFiniteRow(right, wR, n);
    mixRow(outputs[leftOutput].data[0], inL, yL, tone.mix, length);
    mixRow(outputs[rightOutput].data[0], inR, yR, tone.mix, length);
}

ModuleSpec Echo::record()
{
    return withStereoPorts(moduleRecord<Echo>("delay", "Echo", "Stereo-Delay bis 4 Sekunden, frei oder im Takt der DAW, mit Ping-Pong."))
        .category(effects)
        .width(12)
        .columns(3)
        .param(timeParam, ParamSpec("time", "Zeit", 0.001f, 4.0f, 0.35f, Unit::seconds).withCentre(0.4f))
        .param(feedbackParam, ParamSpec("feedback", "Rückkopplung", 0.0f, 1.05f, 0.4f, Unit::percent))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.3f, Unit::percent))
        .param(syncParam,
               ParamSpec::choice("sync", "Takt", delayDivisions(), 0).withDescription("Frei: Zeit-Regler. Sonst Notenwert im DAW-Tempo"))
        .param(toneParam, ParamSpec("tone", "Farbe", 300.0f, 18000.0f, 6000.0f, Unit::hertz)
                              .withCentre(3000.0f)
                              .withSmallKnob()
                              .withDescription("Tiefpass in der Rückkopplung"))
        .param(pingpongParam, ParamSpec::choice("pingpong", "Ping-Pong", { "Aus", "An" }, 0))
        .input(timeInput, PortSpec("time", "Zeit", "Modulation der Zeit (5 V = doppelt so lang)"))
        .memoryNeed(&Echo::memoryNeed);
}

std::unique_ptr<Module> makeEcho()
{
    return makeModule<Echo>();
}
} // namespace lw
