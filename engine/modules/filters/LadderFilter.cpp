#include "engine/modules/filters/LadderFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/LadderStep.h"
#include "engine/modules/filters/Cutoff.h"
#include "engine/block/Lanes.h"

namespace lw
{
void LadderFilter::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES LW_KEEP_STATES_APART void LadderFilter::render(const ProcessContext& context)
{
    const FilterBlock block = beginFilterBlock(*this, context);
    const int n = block.voices;
    const float cutoff = block.cutoff, reso = block.reso, drive = block.drive, cvDepth = block.cvDepth;
    const float keytrack = block.keytrack;

    const int numSamples = context.numSamples;
    const float fs = context.sampleRate;
    const float invFs = context.invSampleRate;
    const float driveGain = 6.0f * drive + 1.0f;
    const float outScale = 5.0f / driveGain;

    struct Coefficients
    {
        float g, kd, inGain;
    };
    auto coefficients = [&](float cvIn, float resoIn, float pitch) LW_LAMBDA_INLINE
    {
        const float f = cutoffFrequency(cutoff, cvIn, cvDepth, pitch, keytrack, fs);
        const CutoffAngle angle = cutoffAngle(f, invFs);
        const float k = 4.08f * fast::clampFinite(reso + 0.1f * resoIn, 0.0f, 1.0f);
        const LadderCoefficients loop = ladderCoefficients(angle.sin, angle.cos, k);
        const float g = loop.g, kd = loop.kd;
        const float g4 = (g * g) * (g * g);
        // Input gain with the loop input's own share of the feedback folded in.
        return Coefficients { g, kd, 0.2f * driveGain * (1.0f + 0.5f * k) * (1.0f - kd * g4) };
    };
    const int length = rowLength(numSamples);

    if (n > maxVoices / 2)
    {
        // Many voices: the sub-block in voice lanes, [sample][voice], so one
        // step of the loop serves every voice: the loop's chain from one sample
        // to the next is long, and the voices share it instead of queueing.
        InputLanes audio, cv, resoCv, pitch;
        fillLanes(audio, block.in, n, numSamples);
        fillLanes(cv, block.cv, n, numSamples);
        fillLanes(resoCv, block.resoCv, n, numSamples);
        fillLanes(pitch, block.voct, n, numSamples, block.voctSteady);
        spreadLanes(audio, length);

        // Lanes above the voice count start silent and stay so; their states are not kept.
        alignas(32) float s0[maxVoices], s1[maxVoices], s2[maxVoices], s3[maxVoices];
        for (int v = 0; v < maxVoices; ++v)
        {
            s0[v] = v < n ? stage[v][0] : 0.0f;
            s1[v] = v < n ? stage[v][1] : 0.0f;
            s2[v] = v < n ? stage[v][2] : 0.0f;
            s3[v] = v < n ? stage[v][3] : 0.0f;
        }
        // The outputs, and moving coefficients, are formed while the loop
        // waits on its last step.
        alignas(32) float lp24[subBlockSize][maxVoices], lp12[subBlockSize][maxVoices], bp[subBlockSize][maxVoices];
        auto run = [&](auto coefficientsAt) LW_LAMBDA_INLINE
        {
            for (int s = 0; s < numSamples; ++s)
                for (int v = 0; v < maxVoices; ++v)
                {
                    const Coefficients c = coefficientsAt(s, v);
                    float y0, y1, y3;
                    ladderStep(c.inGain * audio.at[s][v], c.g, c.kd, s0[v], s1[v], s2[v], s3[v], y0, y1, y3);
                    lp24[s][v] = y3 * outScale;
                    lp12[s][v] = y1 * outScale;
                    bp[s][v] = 2.0f * (y0 - y1) * outScale;
                }
        };
        if (cv.steady && resoCv.steady && pitch.steady)
        {
            // Held cutoff CV, resonance CV and pitch need one row of
            // coefficients, copied to every row so the loop reads them without a choice.
            alignas(32) float gain[subBlockSize][maxVoices], feedback[subBlockSize][maxVoices], inGain[subBlockSize][maxVoices];
            for (int v = 0; v < maxVoices; ++v)
            {
                const Coefficients c = coefficients(cv.at[0][v], resoCv.at[0][v], pitch.at[0][v]);
                gain[0][v] = c.g;
                feedback[0][v] = c.kd;
                inGain[0][v] = c.inGain;
            }
            for (int s = 1; s < length; ++s)
            {
                std::copy(gain[0], gain[0] + maxVoices, gain[s]);
                std::copy(feedback[0], feedback[0] + maxVoices, feedback[s]);
                std::copy(inGain[0], inGain[0] + maxVoices, inGain[s]);
            }
            run([&](int s, int v) LW_LAMBDA_INLINE { return Coefficients { gain[s][v], feedback[s][v], inGain[s][v] }; });
        }
        else
        {
            spreadLanes(cv, length);
            spreadLanes(resoCv, length);
            spreadLanes(pitch, length);
            run([&](int s, int v) LW_LAMBDA_INLINE { return coefficients(cv.at[s][v], resoCv.at[s][v], pitch.at[s][v]); });
        }
        for (int s = numSamples; s < length; ++s)
            for (int v = 0; v < maxVoices; ++v)
                lp24[s][v] = lp12[s][v] = bp[s][v] = 0.0f;

        // Only outputs a cable reads are formed.
        auto write = [&](int port, const float(*lanes)[maxVoices]) LW_LAMBDA_INLINE
        {
            if (outputRead(port))
                lanesToSignal(lanes, outputs[static_cast<size_t>(port)], numSamples);
        };
        write(lp24Output, lp24);
        write(lp12Output, lp12);
        write(bpOutput, bp);

        // A state poisoned by a non-finite input starts afresh in the next sub-block.
        for (int v = 0; v < n; ++v)
        {
            const bool finite = isFinite(s0[v]) && isFinite(s1[v]) && isFinite(s2[v]) && isFinite(s3[v]);
            stage[v][0] = finite ? s0[v] : 0.0f;
            stage[v][1] = finite ? s1[v] : 0.0f;
            stage[v][2] = finite ? s2[v] : 0.0f;
            stage[v][3] = finite ? s3[v] : 0.0f;
        }
        return;
    }

    // Few voices: per voice and sample the stage gain G, the loop's feedback
    // share and the part of the loop input known before the states are read;
    // the loop then runs the voices side by side so their chains overlap.
    float gain[maxVoices][subBlockSize], feedback[maxVoices][subBlockSize], drivenIn[maxVoices][subBlockSize];
    for (int v = 0; v < n; ++v)
    {
        const float* audio = inputRow(block.in, v);
        fillCoefficients(block, v, numSamples, coefficients,
                         [&](int s, const Coefficients& c) LW_LAMBDA_INLINE
                         {
                             gain[v][s] = c.g;
                             feedback[v][s] = c.kd;
                             drivenIn[v][s] = c.inGain * audio[s];
                         });
    }
    alignas(32) float y0[maxVoices][subBlockSize], y1[maxVoices][subBlockSize], y3[maxVoices][subBlockSize];
    auto voiceStep = [&](int v, int s, float& s0, float& s1, float& s2, float& s3) LW_LAMBDA_INLINE
    { ladderStep(drivenIn[v][s], gain[v][s], feedback[v][s], s0, s1, s2, s3, y0[v][s], y1[v][s], y3[v][s]); };
    if (n == 1)
    {
        // A lone voice keeps its states in registers: its chain is the whole cost.
        float s0 = stage[0][0], s1 = stage[0][1], s2 = stage[0][2], s3 = stage[0][3];
        for (int s = 0; s < numSamples; ++s)
            voiceStep(0, s, s0, s1, s2, s3);
        stage[0][0] = s0;
        stage[0][1] = s1;
        stage[0][2] = s2;
        stage[0][3] = s3;
    }
    else
    {
        for (int s = 0; s < numSamples; ++s)
            for (int v = 0; v < n; ++v)
                voiceStep(v, s, stage[v][0], stage[v][1], stage[v][2], stage[v][3]);
    }

    for (int v = 0; v < n; ++v)
    {
        for (int s = numSamples; s < length; ++s)
            y0[v][s] = y1[v][s] = y3[v][s] = 0.0f;
        // Only outputs a cable reads are formed; each in a local row first,
        // which nothing can alias, so the loop vectorises.
        auto write = [&](int port, auto volts) LW_LAMBDA_INLINE
        {
            if (! outputRead(port))
                return;
            alignas(32) float formed[subBlockSize];
            for (int s = 0; s < length; ++s)
                formed[s] = volts(s);
            copyRow(formed, outputs[static_cast<size_t>(port)].data[v], length);
        };
        write(lp24Output, [&](int s) LW_LAMBDA_INLINE { return y3[v][s] * outScale; });
        write(lp12Output, [&](int s) LW_LAMBDA_INLINE { return y1[v][s] * outScale; });
        write(bpOutput, [&](int s) LW_LAMBDA_INLINE { return 2.0f * (y0[v][s] - y1[v][s]) * outScale; });

        // A state poisoned by a non-finite input starts afresh in the next sub-block.
        float* st = stage[v];
        if (! isFinite(st[0]) || ! isFinite(st[1]) || ! isFinite(st[2]) || ! isFinite(st[3]))
            st[0] = st[1] = st[2] = st[3] = 0.0f;
    }
}

ModuleSpec LadderFilter::record()
{
    return moduleRecord<LadderFilter>("ladder", "Leiterfilter", "Klassisches 24-dB-Leiterfilter mit warmer Sättigung.")
        .category(filters)
        .width(12)
        .columns(3)
        .param(cutoffParam, lw::cutoffParam())
        .param(resoParam, ParamSpec("reso", "Resonanz", 0.0f, 1.0f, 0.35f, Unit::percent))
        .param(driveParam, ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.2f, Unit::percent))
        .param(cvdepthParam, ParamSpec("cvdepth", "CV-Tiefe", -1.0f, 1.0f, 0.5f, Unit::percent).withSmallKnob())
        .param(keytrackParam, ParamSpec("keytrack", "Tastatur", 0.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .input(cutoffInput, PortSpec("cutoff", "Cutoff"))
        .input(resoInput, PortSpec("reso", "Reso"))
        .input(voctInput, PortSpec("voct", "V/Okt", "Frei: Klaviatur"))
        .output(lp24Output, PortSpec("lp24", "TP 24"))
        .output(lp12Output, PortSpec("lp12", "TP 12"))
        .output(bpOutput, PortSpec("bp", "Bandpass"));
}

std::unique_ptr<Module> makeLadderFilter()
{
    return makeModule<LadderFilter>();
}
} // namespace lw
