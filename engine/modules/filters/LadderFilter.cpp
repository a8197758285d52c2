#include "engine/modules/filters/LadderFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/filters/Cutoff.h"

namespace lw
{
void LadderFilter::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void LadderFilter::render(const ProcessContext& context)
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
    auto coefficients = [&](float cvIn, float resoIn, float pitch) LW_LAMBDA_INLINE {
        const float f = cutoffFrequency(cutoff, cvIn, cvDepth, pitch, keytrack, fs);
        const CutoffAngle angle = cutoffAngle(f, invFs);
        const float k = 4.08f * fast::clampFinite(reso + 0.1f * resoIn, 0.0f, 1.0f);
        // G = g / (1 + g) = sin / (sin + cos); 1 / (1 + k G^4) shares one division with it.
        const float sum = angle.sin + angle.cos;
        const float sum4 = (sum * sum) * (sum * sum);
        const float sin4 = (angle.sin * angle.sin) * (angle.sin * angle.sin);
        const float scale = 1.0f / (sum * (sum4 + k * sin4));
        const float g = angle.sin * (sum4 + k * sin4) * scale;
        const float kd = k * sum4 * sum * scale; // k / (1 + k G^4)
        const float g4 = (g * g) * (g * g);
        // Input gain with the loop input's own share of the feedback folded in.
        return Coefficients { g, kd, 0.2f * driveGain * (1.0f + 0.5f * k) * (1.0f - kd * g4) };
    };

    // Per voice and sample: the stage gain G, the loop's feedback share and the
    // part of the loop input known before the states are read.
    float gain[maxVoices][subBlockSize], feedback[maxVoices][subBlockSize], drivenIn[maxVoices][subBlockSize];
    for (int v = 0; v < n; ++v)
    {
        const float* audio = inputRow(block.in, v);
        fillCoefficients(block, v, numSamples, coefficients, [&](int s, const Coefficients& c) LW_LAMBDA_INLINE {
            gain[v][s] = c.g;
            feedback[v][s] = c.kd;
            drivenIn[v][s] = c.inGain * audio[s];
        });
    }

    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < n; ++v)
        {
            float* st = stage[v];
            const float g = gain[v][s];
            // The fourth stage's output without the input's share, for the zero-delay feedback.
            const float rest = (1.0f - g) * (st[3] + g * (st[2] + g * (st[1] + g * st[0])));
            float a = fast::tanh(drivenIn[v][s] - feedback[v][s] * rest);
            float y[4];
            for (int i = 0; i < 4; ++i)
            {
                const float t = (a - st[i]) * g;
                y[i] = t + st[i];
                st[i] = y[i] + t;
                a = y[i];
            }
            outputs[lp24Output].data[v][s] = y[3] * outScale;
            outputs[lp12Output].data[v][s] = y[1] * outScale;
            outputs[bpOutput].data[v][s] = 2.0f * (y[0] - y[1]) * outScale;
        }

    // A state poisoned by a non-finite input starts afresh in the next sub-block.
    for (int v = 0; v < n; ++v)
    {
        float* st = stage[v];
        if (! isFinite(st[0]) || ! isFinite(st[1]) || ! isFinite(st[2]) || ! isFinite(st[3]))
            st[0] = st[1] = st[2] = st[3] = 0.0f;
    }
}

ModuleSpec LadderFilter::record()
{
    ModuleSpec spec
        = moduleRecord<LadderFilter>({ "ladder", "Leiterfilter", "Klassisches 24-dB-Leiterfilter mit warmer Sättigung.", filters, 12, 3 });
    spec.params = {
        cutoffKnobSpec(),
        ParamSpec("reso", "Resonanz", 0.0f, 1.0f, 0.35f, Unit::percent),
        ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.2f, Unit::percent),
        ParamSpec("cvdepth", "CV-Tiefe", -1.0f, 1.0f, 0.5f, Unit::percent).withSmallKnob(),
        ParamSpec("keytrack", "Tastatur", 0.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = {
        PortSpec("in", "Eingang"),
        PortSpec("cutoff", "Cutoff"),
        PortSpec("reso", "Reso"),
        PortSpec("voct", "V/Okt", "Frei: Klaviatur"),
    };
    spec.outputs = {
        PortSpec("lp24", "TP 24"),
        PortSpec("lp12", "TP 12"),
        PortSpec("bp", "Bandpass"),
    };
    return spec;
}
} // namespace lw
