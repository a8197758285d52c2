#include "engine/modules/modulation/Lfo.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Rate modulation beyond this many octaves either way only adds rounding noise
// to the phase; the bound also keeps the speed finite.
constexpr float rateOctaveLimit = 40.0f;
} // namespace

const std::vector<std::string>& lfoDivisions()
{
    static const std::vector<std::string> divisions { "Frei", "4/1", "2/1", "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16" };
    return divisions;
}

void Lfo::process(const ProcessContext& context)
{
    setOutputVoices(*this, 1);
    const Signal* rateIn = patchedInput(*this, rateInput);
    const Signal* resetIn = patchedInput(*this, resetInput);

    const double rate = param(rateParam);
    const int lastDivision = static_cast<int>(lfoDivisions().size()) - 1;
    const int syncIndex = std::clamp(static_cast<int>(param(syncParam)), 0, lastDivision);
    const bool unipolar = param(polarityParam) > 0.5f;
    const float pw = param(pwParam);
    const double invRate = context.invSampleRate;

    const bool synced = syncIndex > 0;
    const double beats = synced ? parseDivision(lfoDivisions()[static_cast<size_t>(syncIndex)]) : 1.0;
    const bool followHost = synced && context.playing && context.ppqValid;
    const double syncedIncrement = invRate * (context.bpm / 60.0 / beats);
    const double freeIncrement = invRate * rate;
    const float offset = unipolar ? 1.0f : 0.0f;

    Xorshift rng { rngState };
    GateDetector reset { resetHigh };
    float sine = 0.0f;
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
            const float x = rateIn->data[0][j];
            // A non-finite control counts as 0 V.
            const float octaves = std::isfinite(x) ? std::clamp(x, -rateOctaveLimit, rateOctaveLimit) : 0.0f;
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
            randomValue = rng.nextBipolar();

        const float p = static_cast<float>(phase);
        // The fast sine can overshoot the peaks by a hair, which would leave the 0..10 V range.
        sine = std::clamp(fast::sinCycle(p), -1.0f, 1.0f);
        const float triangle = 1.0f - 4.0f * std::abs(p - 0.5f);
        const float saw = 2.0f * p - 1.0f;
        const float square = p < pw ? 1.0f : -1.0f;

        outputs[sinOutput].data[0][j] = (sine + offset) * 5.0f;
        outputs[triOutput].data[0][j] = (triangle + offset) * 5.0f;
        outputs[sawOutput].data[0][j] = (saw + offset) * 5.0f;
        outputs[sqrOutput].data[0][j] = (square + offset) * 5.0f;
        outputs[rndOutput].data[0][j] = (randomValue + offset) * 5.0f;
    }
    rngState = rng.state;
    resetHigh = reset.on;
    if (context.numSamples > 0)
        setMeter(0, (sine + 1.0f) * 0.5f);
}

ModuleSpec Lfo::record()
{
    ModuleSpec spec
        = moduleRecord<Lfo>({ "lfo", "LFO", "Langsamer Oszillator für Modulation, frei oder im Takt der DAW.", modulation, 10, 2, 1 });
    spec.params = {
        ParamSpec("rate", "Tempo", 0.01f, 40.0f, 1.0f, Unit::hertz).withCentre(1.5f).withMeter(0),
        ParamSpec::choice("sync", "Takt", lfoDivisions(), 0).withDescription("Frei oder als Notenwert im DAW-Tempo"),
        ParamSpec::choice("polarity", "Polarität", { "Bipolar", "Unipolar" }, 0).withDescription("-5..+5 V oder 0..10 V"),
        ParamSpec("pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = {
        PortSpec("rate", "Tempo", "Tempo-Modulation, 1 V = doppelt so schnell", -1),
        PortSpec("reset", "Reset", "Setzt die Phase zurück", -1),
    };
    spec.outputs = {
        PortSpec("sin", "Sinus", "", -1),
        PortSpec("tri", "Dreieck", "", -1),
        PortSpec("saw", "Säge", "", -1),
        PortSpec("sqr", "Rechteck", "", -1),
        PortSpec("rnd", "Zufall", "Neuer Zufallswert pro Durchlauf", -1),
    };
    return spec;
}
} // namespace lw
