#include "engine/modules/filters/StateVariableFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/filters/Cutoff.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void StateVariableFilter::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void StateVariableFilter::render(const ProcessContext& context)
{
    const FilterBlock block = beginFilterBlock(*this, context);
    const int n = block.voices;
    const float cutoff = block.cutoff, reso = block.reso, drive = block.drive, cvDepth = block.cvDepth;
    const float keytrack = block.keytrack;

    const int numSamples = context.numSamples;
    const float fs = context.sampleRate;
    const float invFs = context.invSampleRate;
    const float driveGain = 9.0f * drive + 1.0f;
    const bool driven = driveGain > 1.01f;
    const float driveNorm = driven ? 1.0f / std::tanh(driveGain) : 1.0f;

    struct Coefficients
    {
        float a1, a2, a3, k;
    };
    auto coefficients = [&](float cvIn, float resoIn, float pitch) LW_LAMBDA_INLINE {
        const float f = cutoffFrequency(cutoff, cvIn, cvDepth, pitch, keytrack, fs);
        const CutoffAngle angle = cutoffAngle(f, invFs);
        const float k = 2.0f - 1.97f * fast::clampFinite(reso + 0.1f * resoIn, 0.0f, 1.0f);
        // With g = sin / cos: a1 = 1 / (1 + g (g + k)) and so on, over one common denominator.
        const float c2 = angle.cos * angle.cos;
        const float scale = 1.0f / (c2 + angle.sin * (angle.sin + k * angle.cos));
        return Coefficients { c2 * scale, angle.sin * angle.cos * scale, angle.sin * angle.sin * scale, k };
    };

    // Coefficients per voice and sample first; the recursion then runs all
    // voices side by side so their independent chains overlap.
    float a1[maxVoices][subBlockSize], a2[maxVoices][subBlockSize], a3[maxVoices][subBlockSize];
    float damping[maxVoices][subBlockSize], input[maxVoices][subBlockSize];
    for (int v = 0; v < n; ++v)
    {
        const float* audio = inputRow(block.in, v);
        fillCoefficients(block, v, numSamples, coefficients, [&](int s, const Coefficients& c) LW_LAMBDA_INLINE {
            a1[v][s] = c.a1;
            a2[v][s] = c.a2;
            a3[v][s] = c.a3;
            damping[v][s] = c.k;
        });
        if (driven)
            for (int s = 0; s < subBlockSize; ++s)
                input[v][s] = fast::tanh(driveGain * 0.2f * audio[s]) * driveNorm;
        else
            for (int s = 0; s < subBlockSize; ++s)
                input[v][s] = 0.2f * audio[s];
    }

    // Only the two integrator outputs are carried through the recursion; the
    // four filter outputs follow from them per voice in a vectorised pass.
    alignas(32) float band[maxVoices][subBlockSize], low[maxVoices][subBlockSize];
    float s1[maxVoices], s2[maxVoices];
    for (int v = 0; v < n; ++v)
    {
        s1[v] = state[v][0];
        s2[v] = state[v][1];
    }
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < n; ++v)
        {
            const float d = input[v][s] - s2[v];
            const float b = a1[v][s] * s1[v] + a2[v][s] * d;
            const float l = s2[v] + a2[v][s] * s1[v] + a3[v][s] * d;
            s1[v] = 2.0f * b - s1[v];
            s2[v] = 2.0f * l - s2[v];
            band[v][s] = b;
            low[v][s] = l;
        }

    for (int v = 0; v < n; ++v)
    {
        for (int s = numSamples; s < subBlockSize; ++s)
            band[v][s] = low[v][s] = 0.0f;
        alignas(32) float lp[subBlockSize], bp[subBlockSize], hp[subBlockSize], notch[subBlockSize];
        for (int s = 0; s < subBlockSize; ++s)
        {
            const float high = input[v][s] - damping[v][s] * band[v][s] - low[v][s];
            lp[s] = 5.0f * low[v][s];
            bp[s] = 5.0f * band[v][s];
            hp[s] = 5.0f * high;
            notch[s] = 5.0f * (high + low[v][s]);
        }
        std::copy(lp, lp + subBlockSize, outputs[lpOutput].data[v]);
        std::copy(bp, bp + subBlockSize, outputs[bpOutput].data[v]);
        std::copy(hp, hp + subBlockSize, outputs[hpOutput].data[v]);
        std::copy(notch, notch + subBlockSize, outputs[notchOutput].data[v]);

        // A state poisoned by a non-finite input starts afresh in the next sub-block.
        const bool finite = isFinite(s1[v]) && isFinite(s2[v]);
        state[v][0] = finite ? s1[v] : 0.0f;
        state[v][1] = finite ? s2[v] : 0.0f;
    }
}

ModuleSpec StateVariableFilter::record()
{
    ModuleSpec spec = moduleRecord<StateVariableFilter>(
        { "vcf", "Filter", "Multimode-Filter (12 dB) mit Tiefpass, Bandpass, Hochpass und Kerbfilter gleichzeitig.", filters, 12, 3 });
    spec.params = {
        cutoffKnobSpec(),
        ParamSpec("reso", "Resonanz", 0.0f, 1.0f, 0.3f, Unit::percent)
            .withDescription("Betonung um die Grenzfrequenz, oben bis zur Selbstoszillation"),
        ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.0f, Unit::percent).withDescription("Sättigung vor dem Filter"),
        ParamSpec("cvdepth", "CV-Tiefe", -1.0f, 1.0f, 0.5f, Unit::percent)
            .withSmallKnob()
            .withDescription("Wie stark der Cutoff-Eingang wirkt (1 V/Okt bei 100 %)"),
        ParamSpec("keytrack", "Tastatur", 0.0f, 1.0f, 0.0f, Unit::percent)
            .withSmallKnob()
            .withDescription("Cutoff folgt der gespielten Note"),
    };
    spec.inputs = {
        PortSpec("in", "Eingang"),
        PortSpec("cutoff", "Cutoff", "Cutoff-Modulation, z. B. von Hüllkurve oder LFO"),
        PortSpec("reso", "Reso", "Resonanz-Modulation (10 V = 100 %)"),
        PortSpec("voct", "V/Okt", "Für die Tastaturverfolgung. Frei: Klaviatur"),
    };
    spec.outputs = {
        PortSpec("lp", "Tiefpass"),
        PortSpec("bp", "Bandpass"),
        PortSpec("hp", "Hochpass"),
        PortSpec("notch", "Kerbe"),
    };
    return spec;
}
} // namespace lw
