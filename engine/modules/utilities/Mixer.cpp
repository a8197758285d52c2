#include "engine/modules/utilities/Mixer.h"

#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Peak.h"
#include "engine/dsp/Pi.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

namespace lw
{
int Mixer::visibleChannels() const
{
    int highest = -1;
    for (int c = 0; c < static_cast<int>(inputs.size()) && c < channels; ++c)
        if (inputs[static_cast<size_t>(firstInput + c)] != nullptr)
            highest = c;
    return std::clamp(highest + 2, 2, channels);
}

int Mixer::width() const
{
    return 3 * visibleChannels() + 6;
}

int Mixer::visibleInputs() const
{
    return visibleChannels();
}

void Mixer::process(const ProcessContext& context)
{
    render(context);
}

// Read on every sub-block: one pass of loads and compares, without a branch
// per knob. Compared bit for bit, as the knobs are stored.
inline bool Mixer::knobsMoved()
{
    uint32_t moved = knobsRead ? 0u : 1u;
#pragma GCC unroll 40
    for (int i = 0; i < paramsLen; ++i)
    {
        const float now = param(i);
        uint32_t nowBits, lastBits;
        std::memcpy(&nowBits, &now, sizeof now);
        std::memcpy(&lastBits, &knobs[i], sizeof lastBits);
        moved |= nowBits ^ lastBits;
    }
    if (moved == 0)
        return false;
    // A knob moving again since the pass above is caught on the next sub-block.
    for (int i = 0; i < paramsLen; ++i)
        knobs[i] = param(i);
    knobsRead = true;
    return true;
}

void Mixer::retarget(int c)
{
    const float* knob = knobs + channelParams * c;
    const float level = knob[levelParam];
    const float pan = knob[panParam];
    const float mute = knob[muteParam];
    ChannelTarget& t = targets[c];
    constexpr float quarterPi = piOf<float> * 0.25f;
    constexpr float sqrt2 = 1.4142135f;
    t.gain = mute > 0.5f ? 0.0f : level;
    // Constant power, unity at the centre: pan -1 gives the level times sqrt 2 on the left.
    const float theta = (pan + 1.0f) * quarterPi;
    t.left = std::cos(theta) * t.gain * sqrt2;
    t.right = std::sin(theta) * t.gain * sqrt2;
}

namespace
{
// A gain ramp from where the last call ended to its new value.
LW_INLINE void rampTo(float* ramp, float from, float to, float inv, int rows)
{
    fillRamp(ramp, from, (to - from) * inv, rows);
}
} // namespace

// Eight samples at a time, every voice in turn, so the peaks stay in
// registers and each output row is written once. A channel reaches the voices
// its input carries; each sum starts from zero (0 + x * gain, as a sum from a
// zeroed row would) and the last channel is added on the way through the
// master. A cable from an output back to an input reads each sample before
// it is written.
LW_VECTOR_CLONES void Mixer::render(const ProcessContext& context)
{
    const int numSamples = context.numSamples;
    const int rows = rowLength(numSamples);
    const float inv = 1.0f / static_cast<float>(numSamples);

    // The patched channels in order, with their ramps; the widest sets the
    // voice count.
    int patched = 0, n = 1;
    const Signal* in[channels];
    int channel[channels];
    alignas(32) float rampL[channels][subBlockSize], rampR[channels][subBlockSize];
    for (int c = 0; c < channels; ++c)
    {
        const Signal* b = inputs[static_cast<size_t>(firstInput + c)];
        if (b != nullptr)
        {
            in[patched] = b;
            channel[patched++] = c;
            n = std::max(n, static_cast<int>(b->voices));
        }
        else
        {
            setMeter(firstChannelMeter + c, 0.0f);
        }
    }
    // Each gain is where its knobs put it unless they moved, so an unpatched
    // channel's gain follows them only then, ready for a cable to come.
    const bool moved = knobsMoved();
    if (moved)
        for (int c = 0; c < channels; ++c)
            retarget(c);
    for (int k = 0; k < patched; ++k)
    {
        const int c = channel[k];
        rampTo(rampL[k], channelGain[c][0], targets[c].left, inv, rows);
        rampTo(rampR[k], channelGain[c][1], targets[c].right, inv, rows);
    }
    if (moved)
        for (int c = 0; c < channels; ++c)
        {
            channelGain[c][0] = targets[c].left;
            channelGain[c][1] = targets[c].right;
        }
    n = std::min(n, maxVoices);
    setOutputVoices(*this, n);
    int reach[channels];
    for (int k = 0; k < patched; ++k)
        reach[k] = std::min(static_cast<int>(in[k]->voices), n);
    const float target = knobs[masterParam];
    alignas(32) float rampMaster[subBlockSize];
    rampTo(rampMaster, masterGain, target, inv, rows);
    masterGain = target;

    // With nothing patched the master adds silence at gains of zero.
    const int summed = std::max(patched - 1, 0);
    const float* lastL = patched > 0 ? rampL[patched - 1] : silentRow();
    const float* lastR = patched > 0 ? rampR[patched - 1] : silentRow();
    const Signal* last = patched > 0 ? in[patched - 1] : nullptr;
    const int lastReach = patched > 0 ? reach[patched - 1] : 0;
    float(*outL)[subBlockSize] = outputs[leftOutput].data;
    float(*outR)[subBlockSize] = outputs[rightOutput].data;
    alignas(32) float peaks[channels][subBlockSize];
    RowVector lastPeaks = {}, peaksL = {}, peaksR = {};
    // A lone channel's sides are x * gain * master (0 + x * gain is x * gain
    // but for the sign of a zero): rounding keeps the order of sizes, so the
    // loudest voice on each side is the loudest at the input, and the sides'
    // peaks come from its peak once per block.
    auto mix = [&](auto lone) LW_LAMBDA_INLINE
    {
        for (int s = 0; s < rows; s += 8)
        {
            for (int k = 0; k < summed; ++k)
                rowVector(peaks[k], s) = RowVector {};
            RowVector lastPeak = {}, peakL = {}, peakR = {};
            const RowVector gainL = rowVector(lastL, s), gainR = rowVector(lastR, s), master = rowVector(rampMaster, s);
            for (int v = 0; v < n; ++v)
            {
                RowVector sumL = {}, sumR = {};
                for (int k = 0; k < summed; ++k)
                    if (v < reach[k])
                    {
                        const RowVector sample = rowVector(in[k]->data[v], s);
                        sumL = sumL + sample * rowVector(rampL[k], s);
                        sumR = sumR + sample * rowVector(rampR[k], s);
                        raisePeaks(rowVector(peaks[k], s), sample);
                    }
                const RowVector lastIn = rowVector(v < lastReach ? last->data[v] : silentRow(), s);
                const RowVector l = (sumL + lastIn * gainL) * master;
                const RowVector r = (sumR + lastIn * gainR) * master;
                raisePeaks(lastPeak, lastIn);
                if constexpr (! decltype(lone)::value)
                {
                    raisePeaks(peakL, l);
                    raisePeaks(peakR, r);
                }
                rowVector(outL[v], s) = l;
                rowVector(outR[v], s) = r;
            }
            if constexpr (decltype(lone)::value)
            {
                raisePeaks(peakL, lastPeak * gainL * master);
                raisePeaks(peakR, lastPeak * gainR * master);
            }
            gatherPeaks(lastPeaks, lastPeak, s, numSamples);
            gatherPeaks(peaksL, peakL, s, numSamples);
            gatherPeaks(peaksR, peakR, s, numSamples);
        }
    };
    if (summed == 0)
        mix(std::true_type {});
    else
        mix(std::false_type {});
    auto meterOf = [](float peak, float gain) { return std::min(peak * gain / 5.0f, 1.0f); };
    for (int k = 0; k < summed; ++k)
        setMeter(firstChannelMeter + channel[k], meterOf(rowPeak(peaks[k], numSamples), targets[channel[k]].gain));
    if (patched > 0)
        setMeter(firstChannelMeter + channel[summed], meterOf(peakOfVector(lastPeaks), targets[channel[summed]].gain));
    setMeter(leftMeter, std::min(peakOfVector(peaksL) / 5.0f, 1.0f));
    setMeter(rightMeter, std::min(peakOfVector(peaksR) / 5.0f, 1.0f));
}

ModuleSpec Mixer::record()
{
    auto record = moduleRecord<Mixer>("mixer", "Mischpult",
                                      "Stereo-Mischpult: Sobald ein Kanal belegt ist, kommt ein neuer Fader dazu (bis 12). "
                                      "Die Ausgänge L und R passen direkt auf den festen Stereo-Ausgang.")
                      .category(utilities)
                      .width(12);
    for (int c = 0; c < channels; ++c)
    {
        const std::string number = std::to_string(c + 1);
        ParamSpec level("level" + number, "Pegel " + number, 0.0f, 1.4f, 0.8f, Unit::gain);
        level.control = ControlKind::fader;
        record.param(static_cast<ParamId>(channelParams * c + levelParam), level.withMeter(firstChannelMeter + c));
        record.param(static_cast<ParamId>(channelParams * c + panParam),
                     ParamSpec("pan" + number, "Pan", -1.0f, 1.0f, 0.0f, Unit::pan).withSmallKnob());
        record.param(static_cast<ParamId>(channelParams * c + muteParam), ParamSpec::choice("mute" + number, "Stumm", { "M", "M" }, 0));
        record.input(static_cast<InputId>(firstInput + c), PortSpec("in" + number, number));
    }
    ParamSpec master("master", "Summe", 0.0f, 1.4f, 1.0f, Unit::gain);
    master.control = ControlKind::fader;
    return record.param(masterParam, master).output(leftOutput, PortSpec("l", "L")).output(rightOutput, PortSpec("r", "R"));
}

std::unique_ptr<Module> makeMixer()
{
    return makeModule<Mixer>();
}
} // namespace lw
