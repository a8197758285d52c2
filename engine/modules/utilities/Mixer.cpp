#include "engine/modules/utilities/Mixer.h"

#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Peak.h"
#include "engine/dsp/Pi.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>
#include <cmath>
#include <string>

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

// Called for every channel on every sub-block: the check that nothing moved stays inline.
inline void Mixer::updateChannelTarget(int c)
{
    const int knobs = channelParams * c;
    const float level = param(knobs + levelParam);
    const float pan = param(knobs + panParam);
    const float mute = param(knobs + muteParam);
    const ChannelTarget& t = targets[c];
    if (level != t.level || pan != t.pan || mute != t.mute)
        retarget(c, level, pan, mute);
}

void Mixer::retarget(int c, float level, float pan, float mute)
{
    ChannelTarget& t = targets[c];
    t.level = level;
    t.pan = pan;
    t.mute = mute;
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
LW_INLINE void rampTo(float* ramp, float from, float to, float inv)
{
    fillRamp(ramp, from, (to - from) * inv);
}

// One channel's voice into the sums: added to them, or starting them.
template <bool add>
LW_INLINE void addChannel(const float* x, const float* rampL, const float* rampR, float* l, float* r, float* peaks, int rows)
{
    for (int s = 0; s < rows; ++s)
    {
        l[s] = (add ? l[s] : 0.0f) + x[s] * rampL[s];
        r[s] = (add ? r[s] : 0.0f) + x[s] * rampR[s];
        peaks[s] = std::max(peaks[s], std::abs(x[s]));
    }
}

LW_INLINE void clearRows(float (*left)[subBlockSize], float (*right)[subBlockSize], int from, int to, int rows)
{
    for (int v = from; v < to; ++v)
    {
        clearRow(left[v], rows);
        clearRow(right[v], rows);
    }
}
} // namespace

LW_VECTOR_CLONES void Mixer::render(const ProcessContext& context)
{
    const int numSamples = context.numSamples;
    const int rows = rowLength(numSamples);
    const int n = voiceCount(*this);
    setOutputVoices(*this, n);
    // The sums build up in local rows, which no input can overlap, so the
    // loops vectorise. The first patched channel starts them from zero; the
    // last one is added in the pass through the master.
    alignas(32) float left[maxVoices][subBlockSize], right[maxVoices][subBlockSize];
    bool started = false;
    int last = -1;
    for (int c = 0; c < channels; ++c)
        if (inputs[static_cast<size_t>(firstInput + c)] != nullptr)
            last = c;

    const float inv = 1.0f / static_cast<float>(numSamples);
    alignas(32) float rampL[subBlockSize], rampR[subBlockSize];

    for (int c = 0; c < channels; ++c)
    {
        updateChannelTarget(c);
        const ChannelTarget& t = targets[c];
        const Signal* b = inputs[static_cast<size_t>(firstInput + c)];
        if (b != nullptr)
        {
            rampTo(rampL, channelGain[c][0], t.left, inv);
            rampTo(rampR, channelGain[c][1], t.right, inv);
        }
        else
        {
            setMeter(c, 0.0f);
        }
        channelGain[c][0] = t.left;
        channelGain[c][1] = t.right;
        if (b == nullptr || c == last)
            continue;
        const int m = std::min(static_cast<int>(b->voices), n);
        alignas(32) float peaks[subBlockSize];
        startPeaks(peaks);
        for (int v = 0; v < m; ++v)
        {
            if (started)
                addChannel<true>(b->data[v], rampL, rampR, left[v], right[v], peaks, rows);
            else
                addChannel<false>(b->data[v], rampL, rampR, left[v], right[v], peaks, rows);
        }
        if (! started)
            clearRows(left, right, m, n, rows);
        started = true;
        setMeter(c, std::min(rowPeak(peaks, numSamples) * t.gain / 5.0f, 1.0f));
    }

    // The last patched channel's ramps are still in rampL and rampR; with no
    // channel patched the pass below adds silence, with gains of zero.
    if (last < 0)
    {
        fillRamp(rampL, 0.0f, 0.0f, rows);
        fillRamp(rampR, 0.0f, 0.0f, rows);
    }
    const float target = param(masterParam);
    alignas(32) float rampMaster[subBlockSize];
    rampTo(rampMaster, masterGain, target, inv);
    masterGain = target;
    const Signal* lastInput = last >= 0 ? inputs[static_cast<size_t>(firstInput + last)] : nullptr;
    const int lastVoices = lastInput != nullptr ? std::min(static_cast<int>(lastInput->voices), n) : 0;
    alignas(32) float peaks[subBlockSize], peaksL[subBlockSize], peaksR[subBlockSize];
    startPeaks(peaks);
    startPeaks(peaksL);
    startPeaks(peaksR);
    for (int v = 0; v < n; ++v)
    {
        const float* x = v < lastVoices ? lastInput->data[v] : silentRow();
        const float* sumL = started ? left[v] : silentRow();
        const float* sumR = started ? right[v] : silentRow();
        // Copied out rather than stored in place: an effect reads these rows
        // next, and waits on full-width stores that straddle a cache line.
        alignas(32) float outL[subBlockSize], outR[subBlockSize];
        for (int s = 0; s < rows; ++s)
        {
            const float input = x[s];
            const float l = (sumL[s] + input * rampL[s]) * rampMaster[s];
            const float r = (sumR[s] + input * rampR[s]) * rampMaster[s];
            peaks[s] = std::max(peaks[s], std::abs(input));
            peaksL[s] = std::max(peaksL[s], std::abs(l));
            peaksR[s] = std::max(peaksR[s], std::abs(r));
            outL[s] = l;
            outR[s] = r;
        }
        copyRow(outL, outputs[leftOutput].data[v], rows);
        copyRow(outR, outputs[rightOutput].data[v], rows);
    }
    if (last >= 0)
        setMeter(last, std::min(rowPeak(peaks, numSamples) * targets[last].gain / 5.0f, 1.0f));
    setMeter(leftMeter, std::min(rowPeak(peaksL, numSamples) / 5.0f, 1.0f));
    setMeter(rightMeter, std::min(rowPeak(peaksR, numSamples) / 5.0f, 1.0f));
}

ModuleSpec Mixer::record()
{
    ModuleSpec spec = moduleRecord<Mixer>({ "mixer", "Mischpult",
                                            "Stereo-Mischpult: Sobald ein Kanal belegt ist, kommt ein neuer Fader dazu (bis 12). "
                                            "Die Ausgänge L und R passen direkt auf den festen Stereo-Ausgang.",
                                            utilities, 12, 0, 14 });

    std::vector<ParamSpec> params;
    std::vector<PortSpec> ins;
    for (int k = 1; k <= Mixer::channels; ++k)
    {
        const std::string number = std::to_string(k);
        ParamSpec level("level" + number, "Pegel " + number, 0.0f, 1.4f, 0.8f, Unit::gain);
        level.control = ControlKind::fader;
        params.push_back(level.withMeter(k - 1));
        params.push_back(ParamSpec("pan" + number, "Pan", -1.0f, 1.0f, 0.0f, Unit::pan).withSmallKnob());
        params.push_back(ParamSpec::choice("mute" + number, "Stumm", { "M", "M" }, 0));
        ins.emplace_back("in" + number, number, "", -1);
    }
    ParamSpec master("master", "Summe", 0.0f, 1.4f, 1.0f, Unit::gain);
    master.control = ControlKind::fader;
    params.push_back(master);

    spec.params = params;
    spec.inputs = ins;
    spec.outputs = { PortSpec("l", "L", "", -1), PortSpec("r", "R", "", -1) };
    return spec;
}
} // namespace lw
