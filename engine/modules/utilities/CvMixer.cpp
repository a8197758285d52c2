/*
 * Mixes control voltages per voice: each patched input, scaled by its own level knob, is added to
 * a fixed offset, and the sum is clamped to ±12 V. The result goes to one output and its negation
 * to the other, with both outputs set to the module's voice count. While mixing, a per-sample peak
 * row collects the largest magnitude over all voices; the meter shows it over 10 V, capped at 1.
 */
#include "engine/modules/utilities/CvMixer.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Peak.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lw
{
void CvMixer::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void CvMixer::render(const ProcessContext& context)
{
    const int n = voiceCount(*this);
    setOutputVoices(*this, n);
    Signal& sum = outputs[sumOutput];
    Signal& inverse = outputs[invOutput];
    const int length = rowLength(context.numSamples);

    const float offset = param(offsetParam);
    // Running maxima over the voices, folded once: a serial chain of maxima
    // per voice cost more than the mixing.
    alignas(32) float peaks[subBlockSize];
    // Seeds the row that every voice folds into. Example: voices peaking at 3 V and 6 V leave 6,
    // so the meter reads 0.6; a clamped 12 V gives 1.2, which is capped to 1.
    startPeaks(peaks);
    for (int v = 0; v < n; ++v)
    {
        alignas(32) float y[subBlockSize];
        for (int s = 0; s < length; ++s)
            y[s] = offset;
        // Only patched inputs take part; an unpatched one is skipped and adds nothing.
        for (int k = 0; k < channels; ++k)
            if (const Signal* in = inputs[static_cast<size_t>(firstInput + k)])
            {
                const float level = param(firstLevelParam + k);
                const float* inRow = inputRow(in, v);
                for (int s = 0; s < length; ++s)
                    y[s] = level * inRow[s] + y[s];
            }
        for (int s = 0; s < length; ++s)
        {
            y[s] = std::clamp(y[s], -12.0f, 12.0f);
            sum.data[v][s] = y[s];
            inverse.data[v][s] = -y[s];
            // Samples past numSamples keep the value startPeaks gave them, so tail samples never
            // raise the meter.
            peaks[s] = s < context.numSamples ? std::max(peaks[s], std::abs(y[s])) : peaks[s];
        }
    }
    // Samples past the sub-block left their maxima at -0, so the whole row
    // folds, short or not.
    setMeter(sumMeter, std::min(rowPeak(peaks, subBlockSize) / 10.0f, 1.0f));
}

ModuleSpec CvMixer::record()
{
    auto record = moduleRecord<CvMixer>("cvmix", "CV-Mischer",
                                        "Addiert Steuerspannungen und Gleichspannung (DC-gekoppelt). Jeder Eingang hat einen "
                                        "Abschwächer von -100 % (umgepolt) bis +100 %, dazu ein Versatz. Einkanalige Signale wirken "
                                        "auf alle Stimmen, z. B. ein LFO als Vibrato zur polyphonen Tonhöhe.")
                      .category(utilities)
                      .width(12)
                      .columns(4);
    // Each input gets a level knob and a jack, numbered from 1 in their ids and labels: k = 0
    // gives level1 and in1.
    for (int k = 0; k < channels; ++k)
    {
        const std::string number = std::to_string(k + 1);
        record.param(static_cast<ParamId>(firstLevelParam + k),
                     ParamSpec("level" + number, "Ein " + number, -1.0f, 1.0f, 1.0f, Unit::percent)
                         .withSmallKnob()
                         .withDescription("Anteil von Eingang " + number + ", negativ = umgepolt"));
        record.input(static_cast<InputId>(firstInput + k), PortSpec("in" + number, number));
    }
    // The offset knob carries the sum meter that render sets.
    return record
        .param(offsetParam, ParamSpec("offset", "Versatz", -10.0f, 10.0f, 0.0f, Unit::volts)
                                .withSmallKnob()
                                .withMeter(sumMeter)
                                .withDescription("Feste Spannung, die zur Summe kommt"))
        .output(sumOutput, PortSpec("sum", "Summe", "Summe aller Eingänge plus Versatz, begrenzt auf ±12 V"))
        .output(invOutput, PortSpec("inv", "Invers", "Die Summe umgepolt"));
}

std::unique_ptr<Module> makeCvMixer()
{
    return makeModule<CvMixer>();
}
} // namespace lw
