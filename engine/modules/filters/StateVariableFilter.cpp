#include "engine/modules/filters/StateVariableFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/StateVariableStep.h"
#include "engine/modules/filters/Cutoff.h"
#include "engine/block/Lanes.h"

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
    // The coefficients in three steps (angle, its sine and cosine, the rest):
    // in voice lanes each runs in its own pass over the sub-block, the last
    // inside the recursion, so every chain is short enough for the samples'
    // chains to overlap.
    auto angleOf = [&](float cvIn, float pitch) LW_LAMBDA_INLINE
    { return prewarpedAngle(cutoffFrequency(cutoff, cvIn, cvDepth, pitch, keytrack, fs), invFs); };
    auto fromSinCos = [](float sin, float cos, float k) LW_LAMBDA_INLINE
    {
        Coefficients c { 0.0f, 0.0f, 0.0f, k };
        stateVariableCoefficients(sin, cos, k, c.a1, c.a2, c.a3);
        return c;
    };
    auto coefficients = [&](float cvIn, float k, float pitch) LW_LAMBDA_INLINE
    {
        const CutoffAngle scaled = scaledCutoffAngle(angleOf(cvIn, pitch));
        return fromSinCos(scaled.sin, scaled.cos, k);
    };

    // Calls fill(shape) with the input's shaping, chosen once for the sub-block.
    auto withDrive = [&](auto fill) LW_LAMBDA_INLINE
    {
        if (driven)
            fill([&](float audio) LW_LAMBDA_INLINE { return fast::tanh(driveGain * 0.2f * audio) * driveNorm; });
        else
            fill([](float audio) LW_LAMBDA_INLINE { return 0.2f * audio; });
    };

    if (n > maxVoices / 2)
    {
        // Many voices: the sub-block in voice lanes, [sample][voice], so the
        // coefficients of all voices come in one vector per sample and one
        // recursion step serves every voice.
        InputLanes cv, resoCv, pitch;
        fillLanes(cv, block.cv, n, numSamples);
        fillLanes(resoCv, block.resoCv, n, numSamples);
        fillLanes(pitch, block.voct, n, numSamples, block.voctSteady);
        const float* audioRows[maxVoices];
        laneRows(block.in, n, audioRows);

        // The shaped input in rows, for the high-pass and notch formed in rows
        // below, and in lanes for the recursion.
        alignas(32) float shaped[maxVoices][subBlockSize], input[subBlockSize][maxVoices];
        withDrive(
            [&](auto shape) LW_LAMBDA_INLINE
            {
                for (int v = 0; v < maxVoices; ++v)
                    for (int s = 0; s < length; ++s)
                        shaped[v][s] = shape(audioRows[v][s]);
            });
        for (int v = 0; v < maxVoices; ++v)
            for (int s = numSamples; s < length; ++s)
                shaped[v][s] = 0.0f;
        const float* shapedRows[maxVoices];
        for (int v = 0; v < maxVoices; ++v)
            shapedRows[v] = shaped[v];
        rowsToLanes(shapedRows, input, numSamples);

        // Held cutoff CV, resonance CV and pitch need one row of coefficients;
        // a held resonance CV one row of damping.
        const bool steady = cv.steady && resoCv.steady && pitch.steady;
        const int rows = steady ? 1 : length;
        alignas(32) float damp[subBlockSize][maxVoices];
        for (int s = 0; s < (resoCv.steady ? 1 : length); ++s)
            for (int v = 0; v < maxVoices; ++v)
                damp[s][v] = damping(resoCv.at[s][v]);
        // The key pitch's share of the cutoff, one row while it is held.
        alignas(32) float keyOctaves[subBlockSize][maxVoices];
        for (int s = 0; s < (pitch.steady ? 1 : rows); ++s)
            for (int v = 0; v < maxVoices; ++v)
                keyOctaves[s][v] = pitch.at[s][v] * keytrack;
        alignas(32) float angle[subBlockSize][maxVoices];
        for (int s = 0; s < rows; ++s)
        {
            const RowVector octaves = rowVector(cv.row(s), 0) * cvDepth + rowVector(keyOctaves[pitch.steady ? 0 : s], 0);
            prewarpedAngles(cutoff, octaves, fs, invFs, rowVector(angle[s], 0));
        }
        // Lanes above the voice count start silent and stay so; their states are not kept.
        alignas(32) float s1[maxVoices], s2[maxVoices];
        for (int v = 0; v < maxVoices; ++v)
        {
            s1[v] = v < n ? state[v][0] : 0.0f;
            s2[v] = v < n ? state[v][1] : 0.0f;
        }
        // Only the two integrator outputs leave the recursion; the four filter
        // outputs are formed from them in rows.
        alignas(32) float low[subBlockSize][maxVoices], band[subBlockSize][maxVoices];
        // The rest of the coefficients, from the angle's scaled sine and
        // cosine, is formed while the recursion waits on its previous step.
        // Written on whole lane vectors, so the loop is vectorised whatever
        // the compiler makes of its cost.
        RowVector laneS1 = rowVector(s1, 0), laneS2 = rowVector(s2, 0);
        auto coefficientsAt = [&](int s, RowVector& a1, RowVector& a2, RowVector& a3) LW_LAMBDA_INLINE
        {
            RowVector sin, cos;
            scaledCutoffAngle(rowVector(angle[steady ? 0 : s], 0), sin, cos);
            stateVariableCoefficients(sin, cos, rowVector(damp[resoCv.steady ? 0 : s], 0), a1, a2, a3);
        };
        auto stepAt = [&](int s, const RowVector& a1, const RowVector& a2, const RowVector& a3) LW_LAMBDA_INLINE
        { stateVariableStep(rowVector(input[s], 0), a1, a2, a3, laneS1, laneS2, rowVector(band[s], 0), rowVector(low[s], 0)); };
        if (steady)
        {
            RowVector a1, a2, a3;
            coefficientsAt(0, a1, a2, a3);
            for (int s = 0; s < numSamples; ++s)
                stepAt(s, a1, a2, a3);
        }
        else
            for (int s = 0; s < numSamples; ++s)
            {
                RowVector a1, a2, a3;
                coefficientsAt(s, a1, a2, a3);
                stepAt(s, a1, a2, a3);
            }
        rowVector(s1, 0) = laneS1;
        rowVector(s2, 0) = laneS2;
        for (int s = numSamples; s < length; ++s)
            for (int v = 0; v < maxVoices; ++v)
                low[s][v] = band[s][v] = 0.0f;
        alignas(32) float lowRows[maxVoices][subBlockSize], bandRows[maxVoices][subBlockSize];
        lanesToRows(low, lowRows, numSamples);
        lanesToRows(band, bandRows, numSamples);
        alignas(32) float dampRows[maxVoices][subBlockSize];
        if (! resoCv.steady)
            lanesToRows(damp, dampRows, numSamples);

        // Only outputs a cable reads are formed.
        for (int v = 0; v < n; ++v)
        {
            const float k = damp[0][v];
            const float* kRow = dampRows[v];
            auto high = [&](int s) LW_LAMBDA_INLINE
            { return stateVariableHighPass(shaped[v][s], resoCv.steady ? k : kRow[s], bandRows[v][s], lowRows[v][s]); };
            auto write = [&](int port, auto volts) LW_LAMBDA_INLINE
            {
                if (! outputRead(port))
                    return;
                float* out = outputs[static_cast<size_t>(port)].data[v];
                for (int s = 0; s < length; ++s)
                    out[s] = 5.0f * volts(s);
            };
            write(lpOutput, [&](int s) LW_LAMBDA_INLINE { return lowRows[v][s]; });
            write(bpOutput, [&](int s) LW_LAMBDA_INLINE { return bandRows[v][s]; });
            write(hpOutput, high);
            write(notchOutput, [&](int s) LW_LAMBDA_INLINE { return high(s) + lowRows[v][s]; });
        }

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
            stateVariableStep(input[v][s], a1[v][s], a2[v][s], a3[v][s], s1[v], s2[v], band[v][s], low[v][s]);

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
            alignas(32) float formed[subBlockSize];
            for (int s = 0; s < length; ++s)
                formed[s] = 5.0f * volts(s);
            copyRow(formed, outputs[static_cast<size_t>(port)].data[v], length);
        };
        auto high = [&](int s) LW_LAMBDA_INLINE { return stateVariableHighPass(input[v][s], damp[v][s], band[v][s], low[v][s]); };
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
    return moduleRecord<StateVariableFilter>("vcf", "Filter",
                                             "Multimode-Filter (12 dB) mit Tiefpass, Bandpass, Hochpass und Kerbfilter gleichzeitig.")
        .category(filters)
        .width(12)
        .columns(3)
        .param(cutoffParam, lw::cutoffParam())
        .param(resoParam, ParamSpec("reso", "Resonanz", 0.0f, 1.0f, 0.3f, Unit::percent)
                              .withDescription("Betonung um die Grenzfrequenz, oben bis zur Selbstoszillation"))
        .param(driveParam, ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.0f, Unit::percent).withDescription("Sättigung vor dem Filter"))
        .param(cvdepthParam, ParamSpec("cvdepth", "CV-Tiefe", -1.0f, 1.0f, 0.5f, Unit::percent)
                                 .withSmallKnob()
                                 .withDescription("Wie stark der Cutoff-Eingang wirkt (1 V/Okt bei 100 %)"))
        .param(keytrackParam, ParamSpec("keytrack", "Tastatur", 0.0f, 1.0f, 0.0f, Unit::percent)
                                  .withSmallKnob()
                                  .withDescription("Cutoff folgt der gespielten Note"))
        .input(inInput, PortSpec("in", "Eingang"))
        .input(cutoffInput, PortSpec("cutoff", "Cutoff", "Cutoff-Modulation, z. B. von Hüllkurve oder LFO"))
        .input(resoInput, PortSpec("reso", "Reso", "Resonanz-Modulation (10 V = 100 %)"))
        .input(voctInput, PortSpec("voct", "V/Okt", "Für die Tastaturverfolgung. Frei: Klaviatur"))
        .output(lpOutput, PortSpec("lp", "Tiefpass"))
        .output(bpOutput, PortSpec("bp", "Bandpass"))
        .output(hpOutput, PortSpec("hp", "Hochpass"))
        .output(notchOutput, PortSpec("notch", "Kerbe"));
}

std::unique_ptr<Module> makeStateVariableFilter()
{
    return makeModule<StateVariableFilter>();
}
} // namespace lw
