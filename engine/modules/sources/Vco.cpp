#include "engine/modules/sources/Vco.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/FastMath.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/dsp/PolyBlep.h"

#include <algorithm>
#include <utility>

namespace lw
{
namespace
{
// A phase from its line in double: x >= 0, so truncation is floor; a fraction
// that rounds up to 1 wraps.
LW_INLINE float wrappedPhase(double x)
{
    const float t = static_cast<float>(x - static_cast<int>(x));
    return t < 1.0f ? t : 0.0f;
}

// The sample indices of a sub-block as doubles, for lines in closed form.
struct SampleIndices
{
    alignas(32) double index[subBlockSize];
    constexpr SampleIndices() : index()
    {
        for (int s = 0; s < subBlockSize; ++s)
            index[s] = s;
    }
};
constexpr SampleIndices sampleIndices;

// The saw alone at a steady pitch: the phase line (as the shared loop below
// works it out) and the saw in one pass. stepCorrection is zero unless a
// sample lies within a step of the wrap: a row whose line stays two steps
// clear of 0 and 1 is the plain ramp, and does not wrap.
LW_INLINE void steadySaw(double start, double step, float dt, float invDt, float* out, int rows)
{
    const double* index = sampleIndices.index;
    if (start >= 2.0 * step && start + (rows + 2) * step < 1.0)
    {
        for (int s = 0; s < rows; ++s)
            out[s] = 5.0f * (2.0f * static_cast<float>(start + index[s] * step) - 1.0f);
    }
    else
    {
        for (int s = 0; s < rows; ++s)
        {
            const float t = wrappedPhase(start + index[s] * step);
            out[s] = 5.0f * (2.0f * t - 1.0f - mirroredStepCorrection(t, dt, invDt));
        }
    }
}

// A voice's phase step per sample: one value at a steady pitch, a row otherwise.
struct SteadyStep
{
    float step, inverse;
    LW_INLINE float dt(int) const { return step; }
    LW_INLINE float inv(int) const { return inverse; }
};

struct MovingStep
{
    const float* step;
    const float* inverse;
    LW_INLINE float dt(int s) const { return step[s]; }
    LW_INLINE float inv(int s) const { return inverse[s]; }
};

// The shapes a sub-block works out and the morph's weights on them.
struct Shapes
{
    bool sine = false, triangle = false, saw = false, square = false;
    float weight[4] = {};
};

// One voice's shapes from its phases, written straight to the outputs a cable
// reads (out[port] is nullptr for the others).
template <typename Step>
LW_INLINE void renderShapes(const Shapes& shapes, const float* t, Step step, const float* high, float* const* out, int rows)
{
    alignas(32) float sine[subBlockSize], triangle[subBlockSize], saw[subBlockSize], square[subBlockSize];
    // A shape the morph needs is kept in its row; one only a jack reads goes
    // straight to the jack.
    const bool formRead = out[Vco::formOutput] != nullptr;
    auto produce = [&](bool needed, float* kept, float* to, auto shapeAt) LW_LAMBDA_INLINE
    {
        if (! needed)
            return;
        if (formRead)
        {
            for (int s = 0; s < rows; ++s)
                kept[s] = shapeAt(s);
            if (to != nullptr)
                for (int s = 0; s < rows; ++s)
                    to[s] = 5.0f * kept[s];
        }
        else if (to != nullptr)
        {
            for (int s = 0; s < rows; ++s)
                to[s] = 5.0f * shapeAt(s);
        }
    };
    produce(shapes.sine, sine, out[Vco::sinOutput], [&](int s) LW_LAMBDA_INLINE { return fast::sinCycle(t[s]); });
    produce(shapes.triangle, triangle, out[Vco::triOutput], [&](int s) LW_LAMBDA_INLINE { return 1.0f - 4.0f * std::abs(t[s] - 0.5f); });
    produce(shapes.saw, saw, out[Vco::sawOutput],
            [&](int s) LW_LAMBDA_INLINE { return 2.0f * t[s] - 1.0f - stepCorrection(t[s], step.dt(s), step.inv(s)); });
    produce(shapes.square, square, out[Vco::sqrOutput],
            [&](int s) LW_LAMBDA_INLINE
            {
                float q = t[s] - high[s];
                q = q < 0.0f ? q + 1.0f : q;
                return (t[s] < high[s] ? 1.0f : -1.0f) + stepCorrection(t[s], step.dt(s), step.inv(s))
                       - stepCorrection(q, step.dt(s), step.inv(s));
            });
    if (formRead)
    {
        float* to = out[Vco::formOutput];
        // A shape left out has weight 0 and enters as a row of zeros.
        const float* zeros = silentRow();
        const float* w0 = shapes.sine ? sine : zeros;
        const float* w1 = shapes.triangle ? triangle : zeros;
        const float* w2 = shapes.saw ? saw : zeros;
        const float* w3 = shapes.square ? square : zeros;
        const float* w = shapes.weight;
        for (int s = 0; s < rows; ++s)
            to[s] = 5.0f * (w[0] * w0[s] + w[1] * w1[s] + w[2] * w2[s] + w[3] * w3[s]);
    }
}
} // namespace

void Vco::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Vco::render(const ProcessContext& context)
{
    const Signal* voct = pitchInput(*this, voctInput, context);
    const Signal* fm = patchedInput(*this, fmInput);
    const Signal* pwm = patchedInput(*this, pwmInput);
    const Signal* sync = patchedInput(*this, syncInput);
    const bool keyboardPitch = isSteadyKeyboard(voct, context);
    const int n = voiceCount({ voct, fm, pwm, sync });
    setOutputVoices(*this, n);

    const float octave = param(octParam);
    const float tune = param(tuneParam);
    const float form = param(formParam);
    const float width = param(pwParam);
    const float fmDepth = param(fmParam);
    const float fine = param(fineParam);
    const float offset = tune / 12.0f + octave + fine / 1200.0f;
    const float maxFrequency = 0.45f * context.sampleRate;
    const float invRate = context.invSampleRate;
    const int numSamples = context.numSamples;

    // The morph as weights on the four shapes: two neighbours cross-fade.
    const int k = std::min(static_cast<int>(form), 2);
    const float r = form - static_cast<float>(k);
    float weight[4] = {};
    weight[k] = 1.0f - r;
    weight[k + 1] = r;

    auto increment = [&](float pitch, float mod) LW_LAMBDA_INLINE
    {
        float f = middleC * fast::exp2(mod * fmDepth + pitch + offset);
        f = f < 0.05f ? 0.05f : (f < maxFrequency ? f : maxFrequency);
        return f * invRate;
    };
    if (offset != stepOffset || fmDepth != stepDepth || maxFrequency != stepCeiling || invRate != stepInvRate)
    {
        stepOffset = offset;
        stepDepth = fmDepth;
        stepCeiling = maxFrequency;
        stepInvRate = invRate;
        for (StepCache& c : steps)
            c.valid = false;
    }

    // Only the shapes a cable reads, directly or through the morph, are worked out.
    Shapes shapes;
    const bool formRead = outputRead(formOutput);
    shapes.sine = outputRead(sinOutput) || (formRead && weight[0] != 0.0f);
    shapes.triangle = outputRead(triOutput) || (formRead && weight[1] != 0.0f);
    shapes.saw = outputRead(sawOutput) || (formRead && weight[2] != 0.0f);
    shapes.square = outputRead(sqrOutput) || (formRead && weight[3] != 0.0f);
    std::copy(weight, weight + 4, shapes.weight);
    const int rows = rowLength(numSamples);
    // The usual case of a plain saw, worked out with the phase.
    const bool sawAlone = readOutputs == 1u << sawOutput;

    // The jacks a cable reads, as their first rows (nullptr for the others).
    float* firstRows[outputsLen];
    for (int port = 0; port < outputsLen; ++port)
        firstRows[port] = outputRead(port) ? outputs[static_cast<size_t>(port)].data[0] : nullptr;

    alignas(32) float dt[subBlockSize], invDt[subBlockSize], pulse[subBlockSize], phases[subBlockSize];
    // Samples past a short sub-block are computed and ignored; they read
    // zeros or an earlier voice's phases, never garbage.
    std::fill(phases + numSamples, phases + rows, 0.0f);

    for (int v = 0; v < n; ++v)
    {
        const float* pitch = inputRow(voct, v);
        const float* mod = inputRow(fm, v);
        const float* syncRow = sync != nullptr ? inputRow(sync, v) : nullptr;
        // A steady pitch (the usual case: a held key) needs one step, and its
        // exp2 only when it differs from the last one.
        const bool steady = (keyboardPitch || isConstant(pitch, numSamples)) && (fm == nullptr || isConstant(mod, numSamples));
        StepCache& c = steps[v];
        if (steady)
        {
            if (! c.valid || pitch[0] != c.pitch || mod[0] != c.mod)
            {
                c.pitch = pitch[0];
                c.mod = mod[0];
                c.step = increment(pitch[0], mod[0]);
                c.inverse = 1.0f / c.step;
                c.valid = true;
            }
        }
        else
        {
            for (int s = 0; s < rows; ++s)
            {
                dt[s] = increment(pitch[s], mod[s]);
                invDt[s] = 1.0f / dt[s];
            }
        }
        if (shapes.square)
        {
            const float* pulseMod = inputRow(pwm, v);
            for (int s = 0; s < rows; ++s)
                pulse[s] = fast::clampFinite(width + 0.1f * pulseMod[s], 0.02f, 0.98f);
        }

        // The phase is the only thing carried from sample to sample. At a
        // steady pitch, with sync edges only possible on the first sample, it
        // is a line in closed form; otherwise it advances sample by sample.
        // An unpatched sync reads 0 V, which turns its gate state off.
        if (syncRow == nullptr)
            syncHigh[v].update(0.0f);
        float p = phase[v];
        if (steady && (syncRow == nullptr || isConstant(syncRow, numSamples)))
        {
            if (syncRow != nullptr && syncHigh[v].update(syncRow[0]))
                p = 0.0f;
            // In double, so the phase holds its float precision many cycles on.
            const double d = c.step;
            phase[v] = wrappedPhase(p + numSamples * d);
            if (sawAlone)
            {
                steadySaw(p, d, c.step, c.inverse, firstRows[sawOutput] + v * subBlockSize, rows);
                continue;
            }
            for (int s = 0; s < rows; ++s)
                phases[s] = wrappedPhase(p + s * d);
        }
        else
        {
            if (steady)
                std::fill(dt, dt + rows, c.step);
            for (int s = 0; s < numSamples; ++s)
            {
                if (syncRow != nullptr && syncHigh[v].update(syncRow[s]))
                    p = 0.0f;
                phases[s] = p;
                p += dt[s];
                p = p >= 1.0f ? p - 1.0f : p;
            }
            phase[v] = p;
        }

        float* out[outputsLen];
        for (int port = 0; port < outputsLen; ++port)
            out[port] = firstRows[port] != nullptr ? firstRows[port] + v * subBlockSize : nullptr;
        if (steady)
            renderShapes(shapes, phases, SteadyStep { c.step, c.inverse }, pulse, out, rows);
        else
            renderShapes(shapes, phases, MovingStep { dt, invDt }, pulse, out, rows);
    }
}

ModuleSpec Vco::record()
{
    return moduleRecord<Vco>("vco", "Oszillator",
                             "Sinus, Dreieck, Sägezahn und Rechteck gleichzeitig, dazu ein Ausgang mit stufenloser Form. "
                             "Ohne Kabel an V/Okt spielt er die Noten aus der DAW und von der Klaviatur.")
        .category(sources)
        .width(15)
        .columns(3)
        .display(DisplayKind::wave, 54)
        .param(octParam, ParamSpec("oct", "Oktave", -3.0f, 3.0f, 0.0f, Unit::octaves).withDescription("Fußlage in Oktaven"))
        .param(tuneParam, ParamSpec("tune", "Stimmung", -12.0f, 12.0f, 0.0f, Unit::semitones)
                              .withStepped()
                              .withDescription("Grobstimmung in ganzen Halbtönen"))
        .param(formParam,
               ParamSpec("form", "Form", 0.0f, 3.0f, 2.0f, Unit::waveform).withDescription("Stufenlos: Sinus – Dreieck – Säge – Rechteck"))
        .param(pwParam, ParamSpec("pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, Unit::percent).withDescription("Tastverhältnis des Rechtecks"))
        .param(fmParam, ParamSpec("fm", "FM-Tiefe", 0.0f, 1.0f, 0.0f, Unit::percent)
                            .withDescription("Wie stark der FM-Eingang die Tonhöhe moduliert (exponentiell)"))
        .param(fineParam, ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents)
                              .withDescription("Feinstimmung in Cent (1/100 Halbton). Zwei Oszillatoren um wenige Cent gegeneinander "
                                               "verstimmt schweben und klingen breiter"))
        .input(voctInput, PortSpec("voct", "V/Okt", "Tonhöhe 1 V/Oktave. Frei: Noten aus DAW/Klaviatur"))
        .input(fmInput, PortSpec("fm", "FM", "Frequenzmodulation"))
        .input(pwmInput, PortSpec("pwm", "PWM", "Pulsbreitenmodulation"))
        .input(syncInput, PortSpec("sync", "Sync", "Harte Synchronisation: setzt die Phase bei steigender Flanke zurück"))
        .output(sinOutput, PortSpec("sin", "Sinus"))
        .output(triOutput, PortSpec("tri", "Dreieck"))
        .output(sawOutput, PortSpec("saw", "Säge"))
        .output(sqrOutput, PortSpec("sqr", "Rechteck"))
        .output(formOutput, PortSpec("out", "Form", "Stufenlose Wellenform aus dem Form-Regler"));
}

std::unique_ptr<Module> makeVco()
{
    return makeModule<Vco>();
}
} // namespace lw
