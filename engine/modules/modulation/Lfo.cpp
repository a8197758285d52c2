#include "engine/modules/modulation/Lfo.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/Rows.h"
#include "engine/Signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace lw
{
namespace
{
// Rate modulation beyond this many octaves either way only adds rounding noise
// to the phase; the bound also keeps the speed finite.
constexpr float rateOctaveLimit = 40.0f;

const char* const lfoDivisionNames[] = { "Frei", "4/1", "2/1", "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16" };
constexpr int lfoDivisionCount = static_cast<int>(std::size(lfoDivisionNames));

// Quarter notes per cycle for each entry, parsed at load, not every sub-block.
const std::array<double, lfoDivisionCount> lfoDivisionBeats = parseDivisions(lfoDivisionNames);
} // namespace

const std::vector<std::string>& lfoDivisions()
{
    static const std::vector<std::string> divisions(std::begin(lfoDivisionNames), std::end(lfoDivisionNames));
    return divisions;
}

void Lfo::process(const ProcessContext& context)
{
    alignas(32) float phases[subBlockSize];
    alignas(32) float randoms[subBlockSize];
    advance(context, phases, randoms);
    render(context, phases, randoms);
}

// Not cloned: the host position's multiply-add must round as it always did,
// or a cycle could start a sample apart. (Unfused AVX2 clones measured slower:
// the per-sample library exp2 of a patched rate input dominates.)
void Lfo::advance(const ProcessContext& context, float* phases, float* randoms)
{
    const Signal* rateIn = patchedInput(*this, rateInput);
    const Signal* resetIn = patchedInput(*this, resetInput);

    const double rate = param(rateParam);
    const int syncIndex = std::clamp(static_cast<int>(param(syncParam)), 0, lfoDivisionCount - 1);
    const double invRate = context.invSampleRate;

    const bool synced = syncIndex > 0;
    const double beats = synced ? lfoDivisionBeats[static_cast<size_t>(syncIndex)] : 1.0;
    const bool followHost = synced && context.playing && context.ppqValid;
    const double syncedIncrement = invRate * (context.bpm / 60.0 / beats);
    const double freeIncrement = invRate * rate;

    Xorshift noise = rng;
    GateDetector reset = resetHigh;
    // An unpatched reset reads 0 V, which turns its gate state off.
    if (resetIn == nullptr)
        reset.update(0.0f);
    // The exponential of the rate input, recomputed only when the input moves.
    float lastOctaves = 0.0f;
    double speed = 1.0;
    for (int j = 0; j < context.numSamples; ++j)
    {
        if (resetIn != nullptr && reset.update(resetIn->data[0][j]))
            phase = 0.0;

        const double old = phase;
        double next;
        if (followHost)
        {
            next = (context.ppq + j * context.ppqPerSample) / beats;
        }
        else if (synced)
        {
            next = phase + syncedIncrement;
        }
        else if (rateIn != nullptr)
        {
            const float volts = rateIn->data[0][j];
            // A non-finite control counts as 0 V.
            const float octaves = std::isfinite(volts) ? std::clamp(volts, -rateOctaveLimit, rateOctaveLimit) : 0.0f;
            if (octaves != lastOctaves)
            {
                lastOctaves = octaves;
                speed = std::exp2(octaves);
            }
            next = phase + freeIncrement * speed;
        }
        else
        {
            next = phase + freeIncrement;
        }

        // Most samples stay inside the cycle and need no floor.
        if (! (next >= 0.0 && next < 1.0))
        {
            next -= std::floor(next);
            // A non-finite host position or tempo must not poison the phase;
            // a tiny negative position rounds to 1, the next cycle's start.
            if (! (next >= 0.0 && next < 1.0))
                next = 0.0;
        }
        phase = next;

        if (old > phase)
            randomValue = noise.nextBipolar();
        phases[j] = static_cast<float>(phase);
        randoms[j] = randomValue;
    }
    rng = noise;
    resetHigh = reset;
    for (int j = context.numSamples; j < rowLength(context.numSamples); ++j)
        phases[j] = randoms[j] = 0.0f;
}

// The shapes, drawn from the phases and random values afterwards, each only
// when a cable reads it.
LW_VECTOR_CLONES void Lfo::render(const ProcessContext& context, const float* phases, const float* randoms)
{
    setOutputVoices(*this, 1);
    const float pw = param(pwParam);
    const float offset = param(polarityParam) > 0.5f ? 1.0f : 0.0f;
    const int length = rowLength(context.numSamples);
    // The fast sine can overshoot the peaks by a hair, which would leave the 0..10 V range.
    auto sine = [](float p) LW_LAMBDA_INLINE { return std::clamp(fast::sinCycle(p), -1.0f, 1.0f); };
    // Each shape a cable reads, in a local row that nothing else can alias, so the loops vectorise.
    auto draw = [&](int port, auto shape) LW_LAMBDA_INLINE
    {
        if (! outputRead(port))
            return;
        alignas(32) float formed[subBlockSize];
        for (int j = 0; j < length; ++j)
            formed[j] = (shape(j) + offset) * 5.0f;
        copyRow(formed, outputs[static_cast<size_t>(port)].data[0], length);
    };
    draw(sinOutput, [&](int j) LW_LAMBDA_INLINE { return sine(phases[j]); });
    draw(triOutput, [&](int j) LW_LAMBDA_INLINE { return 1.0f - 4.0f * std::abs(phases[j] - 0.5f); });
    draw(sawOutput, [&](int j) LW_LAMBDA_INLINE { return 2.0f * phases[j] - 1.0f; });
    draw(sqrOutput, [&](int j) LW_LAMBDA_INLINE { return phases[j] < pw ? 1.0f : -1.0f; });
    draw(rndOutput, [&](int j) LW_LAMBDA_INLINE { return randoms[j]; });
    if (context.numSamples > 0)
        setMeter(sineMeter, (sine(phases[context.numSamples - 1]) + 1.0f) * 0.5f);
}

ModuleSpec Lfo::record()
{
    return moduleRecord<Lfo>("lfo", "LFO", "Langsamer Oszillator für Modulation, frei oder im Takt der DAW.")
        .category(modulation)
        .width(10)
        .columns(2)
        .param(rateParam, ParamSpec("rate", "Tempo", 0.01f, 40.0f, 1.0f, Unit::hertz).withCentre(1.5f).withMeter(sineMeter))
        .param(syncParam, ParamSpec::choice("sync", "Takt", lfoDivisions(), 0).withDescription("Frei oder als Notenwert im DAW-Tempo"))
        .param(polarityParam,
               ParamSpec::choice("polarity", "Polarität", { "Bipolar", "Unipolar" }, 0).withDescription("-5..+5 V oder 0..10 V"))
        .param(pwParam, ParamSpec("pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, Unit::percent).withSmallKnob())
        .input(rateInput, PortSpec("rate", "Tempo", "Tempo-Modulation, 1 V = doppelt so schnell"))
        .input(resetInput, PortSpec("reset", "Reset", "Setzt die Phase zurück"))
        .output(sinOutput, PortSpec("sin", "Sinus"))
        .output(triOutput, PortSpec("tri", "Dreieck"))
        .output(sawOutput, PortSpec("saw", "Säge"))
        .output(sqrOutput, PortSpec("sqr", "Rechteck"))
        .output(rndOutput, PortSpec("rnd", "Zufall", "Neuer Zufallswert pro Durchlauf"));
}

std::unique_ptr<Module> makeLfo()
{
    return makeModule<Lfo>();
}
} // namespace lw
