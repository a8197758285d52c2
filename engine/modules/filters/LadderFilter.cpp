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
    auto coefficients = [&](float cvIn, float resoIn, float pitch) LW_LAMBDA_INLINE
    {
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
        fillCoefficients(block, v, numSamples, coefficients,
                         [&](int s, const Coefficients& c) LW_LAMBDA_INLINE
                         {
                             gain[v][s] = c.g;
                             feedback[v][s] = c.kd;
                             drivenIn[v][s] = c.inGain * audio[s];
                         });
    }

    // The outputs of the first, second and fourth stage.
    alignas(32) float y0[maxVoices][subBlockSize], y1[maxVoices][subBlockSize], y3[maxVoices][subBlockSize];
    auto step = [&](float& s0, float& s1, float& s2, float& s3, int v, int s) LW_LAMBDA_INLINE
    {
        const float g = gain[v][s];
        // The fourth stage's output without the input's share, for the zero-delay feedback.
        const float rest = (1.0f - g) * (s3 + g * (s2 + g * (s1 + g * s0)));
        // One trapezoidal one-pole: its output, its state moved on.
        auto pole = [g](float in, float& state) LW_LAMBDA_INLINE
        {
            const float t = (in - state) * g;
            const float y = t + state;
            state = y + t;
            return y;
        };
        y0[v][s] = pole(fast::tanh(drivenIn[v][s] - feedback[v][s] * rest), s0);
        y1[v][s] = pole(y0[v][s], s1);
        y3[v][s] = pole(pole(y1[v][s], s2), s3);
    };
    if (n == 1)
    {
        // A lone voice keeps its states in registers: its chain is the whole cost.
        float s0 = stage[0][0], s1 = stage[0][1], s2 = stage[0][2], s3 = stage[0][3];
        for (int s = 0; s < numSamples; ++s)
            step(s0, s1, s2, s3, 0, s);
        stage[0][0] = s0;
        stage[0][1] = s1;
        stage[0][2] = s2;
        stage[0][3] = s3;
    }
    else
    {
        for (int s = 0; s < numSamples; ++s)
            for (int v = 0; v < n; ++v)
                step(stage[v][0], stage[v][1], stage[v][2], stage[v][3], v, s);
    }

    for (int v = 0; v < n; ++v)
    {
        for (int s = numSamples; s < subBlockSize; ++s)
            y0[v][s] = y1[v][s] = y3[v][s] = 0.0f;
        // Only outputs a cable reads are formed; each in a local row first,
        // which nothing can alias, so the loop vectorises.
        auto write = [&](int port, auto volts) LW_LAMBDA_INLINE
        {
            if (! outputRead(port))
                return;
            alignas(32) float row[subBlockSize];
            for (int s = 0; s < subBlockSize; ++s)
                row[s] = volts(s);
            std::copy(row, row + subBlockSize, outputs[port].data[v]);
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
