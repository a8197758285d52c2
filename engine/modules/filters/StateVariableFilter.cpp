#include "engine/modules/filters/StateVariableFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/filters/Cutoff.h"
#include "engine/modules/filters/VoiceLanes.h"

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
    const int length = rowLength(numSamples);
    const float fs = context.sampleRate;
    const float invFs = context.invSampleRate;
    const float driveGain = 9.0f * drive + 1.0f;
    const bool driven = driveGain > 1.01f;
    const float driveNorm = driven ? 1.0f / std::tanh(driveGain) : 1.0f;

    struct Coefficients
    {
        float a1, a2, a3, k;
    };
    auto damping = [&](float resoIn) LW_LAMBDA_INLINE { return 2.0f - 1.97f * fast::clampFinite(reso + 0.1f * resoIn, 0.0f, 1.0f); };
    auto coefficients = [&](float cvIn, float k, float pitch) LW_LAMBDA_INLINE
    {
        const float f = cutoffFrequency(cutoff, cvIn, cvDepth, pitch, keytrack, fs);
        const CutoffAngle angle = cutoffAngle(f, invFs);
        // With g = sin / cos: a1 = 1 / (1 + g (g + k)) and so on, over one common denominator.
        const float c2 = angle.cos * angle.cos;
        const float scale = 1.0f / (c2 + angle.sin * (angle.sin + k * angle.cos));
        return Coefficients { c2 * scale, angle.sin * angle.cos * scale, angle.sin * angle.sin * scale, k };
    };

    // Calls fill(shape) with the input's shaping, chosen once for the sub-block.
    auto withDrive = [&](auto fill) LW_LAMBDA_INLINE
    {
        if (driven)
            fill([&](float audio) LW_LAMBDA_INLINE { return fast::tanh(driveGain * 0.2f * audio) * driveNorm; });
        else
            fill([](float audio) LW_LAMBDA_INLINE { return 0.2f * audio; });
    };

    // One step of the recursion; only the two integrator outputs are carried
    // through it, the four filter outputs follow from them.
    auto step = [](float x, float a1, float a2, float a3, float& s1, float& s2, float& band, float& low) LW_LAMBDA_INLINE
    {
        const float d = x - s2;
        band = a1 * s1 + a2 * d;
        low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
    };
    auto highPass = [](float x, float k, float band, float low) LW_LAMBDA_INLINE { return x - k * band - low; };

    if (n > maxVoices / 2)
    {
        // Many voices: the sub-block in voice lanes, [sample][voice], so the
        // coefficients of all voices come in one vector per sample and one
        // recursion step serves every voice.
        InputLanes audio, cv, resoCv, pitch;
        fillLanes(audio, block.in, n, numSamples);
        fillLanes(cv, block.cv, n, numSamples);
        fillLanes(resoCv, block.resoCv, n, numSamples);
        fillLanes(pitch, block.voct, n, numSamples);
        // Held cutoff CV, resonance CV and pitch need one row of coefficients;
        // a held resonance CV one row of damping.
        const bool steady = cv.steady && resoCv.steady && pitch.steady;
        alignas(32) float a1[subBlockSize][maxVoices], a2[subBlockSize][maxVoices], a3[subBlockSize][maxVoices];
        alignas(32) float damp[subBlockSize][maxVoices], input[subBlockSize][maxVoices];
        for (int s = 0; s < (resoCv.steady ? 1 : length); ++s)
            for (int v = 0; v < maxVoices; ++v)
                damp[s][v] = damping(resoCv.at[s][v]);
        // Coefficients of two samples side by side: one sample's chain from the
        // cutoff to the division is long.
        const int rows = steady ? 2 : length;
        spreadLanes(cv, rows);
        spreadLanes(pitch, rows);
        for (int s = resoCv.steady ? 1 : rows; s < rows; ++s)
            std::copy(damp[0], damp[0] + maxVoices, damp[s]);
        for (int s = 0; s < rows; s += 2)
        {
            const float *cvAt = cv.at[s], *kAt = damp[s], *pitchAt = pitch.at[s];
            float *a1At = a1[s], *a2At = a2[s], *a3At = a3[s];
            for (int i = 0; i < 2 * maxVoices; ++i)
            {
                const Coefficients c = coefficients(cvAt[i], kAt[i], pitchAt[i]);
                a1At[i] = c.a1;
                a2At[i] = c.a2;
                a3At[i] = c.a3;
            }
        }
        withDrive(
            [&](auto shape) LW_LAMBDA_INLINE
            {
                for (int s = 0; s < length; ++s)
                    for (int v = 0; v < maxVoices; ++v)
                        input[s][v] = shape(audio.row(s)[v]);
            });

        // Lanes above the voice count start silent and stay so; their states are not kept.
        alignas(32) float s1[maxVoices], s2[maxVoices];
        for (int v = 0; v < maxVoices; ++v)
        {
            s1[v] = v < n ? state[v][0] : 0.0f;
            s2[v] = v < n ? state[v][1] : 0.0f;
        }
        // The recursion waits on its last step; the outputs are formed in that time.
        alignas(32) float low[subBlockSize][maxVoices], band[subBlockSize][maxVoices];
        alignas(32) float high[subBlockSize][maxVoices], notch[subBlockSize][maxVoices];
        for (int s = 0; s < numSamples; ++s)
        {
            const int c = steady ? 0 : s;
            for (int v = 0; v < maxVoices; ++v)
            {
                float b, l;
                step(input[s][v], a1[c][v], a2[c][v], a3[c][v], s1[v], s2[v], b, l);
                const float h = highPass(input[s][v], damp[c][v], b, l);
                low[s][v] = 5.0f * l;
                band[s][v] = 5.0f * b;
                high[s][v] = 5.0f * h;
                notch[s][v] = 5.0f * (h + l);
            }
        }
        for (int s = numSamples; s < length; ++s)
            for (int v = 0; v < maxVoices; ++v)
                low[s][v] = band[s][v] = high[s][v] = notch[s][v] = 0.0f;

        // Only outputs a cable reads are formed.
        auto write = [&](int port, const float(*lanes)[maxVoices]) LW_LAMBDA_INLINE
        {
            if (outputRead(port))
                lanesToSignal(lanes, outputs[port], numSamples);
        };
        write(lpOutput, low);
        write(bpOutput, band);
        write(hpOutput, high);
        write(notchOutput, notch);

        // A state poisoned by a non-finite input starts afresh in the next sub-block.
        for (int v = 0; v < n; ++v)
        {
            const bool finite = isFinite(s1[v]) && isFinite(s2[v]);
            state[v][0] = finite ? s1[v] : 0.0f;
            state[v][1] = finite ? s2[v] : 0.0f;
        }
        return;
    }

    // Few voices: coefficients per voice and sample first, vectorised over the
    // samples; the recursion then runs the voices side by side so their
    // independent chains overlap.
    auto fromInputs = [&](float cvIn, float resoIn, float pitch) LW_LAMBDA_INLINE { return coefficients(cvIn, damping(resoIn), pitch); };
    float a1[maxVoices][subBlockSize], a2[maxVoices][subBlockSize], a3[maxVoices][subBlockSize];
    float damp[maxVoices][subBlockSize], input[maxVoices][subBlockSize];
    for (int v = 0; v < n; ++v)
    {
        const float* audio = inputRow(block.in, v);
        fillCoefficients(block, v, numSamples, fromInputs,
                         [&](int s, const Coefficients& c) LW_LAMBDA_INLINE
                         {
                             a1[v][s] = c.a1;
                             a2[v][s] = c.a2;
                             a3[v][s] = c.a3;
                             damp[v][s] = c.k;
                         });
        withDrive(
            [&](auto shape) LW_LAMBDA_INLINE
            {
                for (int s = 0; s < length; ++s)
                    input[v][s] = shape(audio[s]);
            });
    }

    alignas(32) float band[maxVoices][subBlockSize], low[maxVoices][subBlockSize];
    float s1[maxVoices], s2[maxVoices];
    for (int v = 0; v < n; ++v)
    {
        s1[v] = state[v][0];
        s2[v] = state[v][1];
    }
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < n; ++v)
            step(input[v][s], a1[v][s], a2[v][s], a3[v][s], s1[v], s2[v], band[v][s], low[v][s]);

    for (int v = 0; v < n; ++v)
    {
        for (int s = numSamples; s < length; ++s)
            band[v][s] = low[v][s] = 0.0f;
        // Only outputs a cable reads are formed; each in a local row first,
        // which nothing can alias, so the loop vectorises.
        auto write = [&](int port, auto volts) LW_LAMBDA_INLINE
        {
            if (! outputRead(port))
                return;
            alignas(32) float row[subBlockSize];
            for (int s = 0; s < length; ++s)
                row[s] = 5.0f * volts(s);
            copyRow(row, outputs[port].data[v], length);
        };
        auto high = [&](int s) LW_LAMBDA_INLINE { return highPass(input[v][s], damp[v][s], band[v][s], low[v][s]); };
        write(lpOutput, [&](int s) LW_LAMBDA_INLINE { return low[v][s]; });
        write(bpOutput, [&](int s) LW_LAMBDA_INLINE { return band[v][s]; });
        write(hpOutput, high);
        write(notchOutput, [&](int s) LW_LAMBDA_INLINE { return high(s) + low[v][s]; });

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
