/*
 * Produces five pulse trains and a restart pulse from a phase counted in quarter notes. render
 * advances the phase serially, either copying the host's position or adding its own tempo step,
 * emits the restart pulse and stores each sample's phase. Each pulse output is then derived from
 * those phases a row at a time, by comparing the fractional part of phase times rate with the
 * pulse width. phase, wasRunning, resetPulse and resetHigh carry over between blocks.
 */
#include "engine/modules/sequencing/Clock.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/block/InputRows.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// This count depends on the pulse outputs being the consecutive ids from x1Output up to
// resetOutput.
constexpr int pulseOutputs = Clock::resetOutput - Clock::x1Output;
// Pulses per quarter note of outputs "1/4", "1/8", "1/16", "1/2", "1/1".
constexpr double pulsesPerQuarter[pulseOutputs] = { 1.0, 2.0, 4.0, 0.5, 0.25 };
} // namespace

void Clock::process(const ProcessContext& context)
{
    render(context);
}

// Unfused clones: the host position's multiply-add and the pulse phases must
// round as they always did, or a pulse could start a sample apart.
LW_UNFUSED_CLONES void Clock::render(const ProcessContext& context)
{
    setOutputVoices(*this, 1);

    // Host mode needs a valid host position; otherwise the internal tempo runs even when the
    // source is set to the DAW.
    const bool hostMode = param(sourceParam) > 0.5f && context.ppqValid;
    const bool running = hostMode ? context.playing : param(runParam) > 0.5f;
    const double pw = param(pwParam);
    // Quarter notes per sample: 120 BPM at 48 kHz gives 2 / 48000, about 0.0000417.
    const double step = static_cast<double>(param(bpmParam)) / 60.0 * static_cast<double>(context.invSampleRate);
    const float* resetRow = inputRow(patchedInput(*this, resetInput), 0);
    const int n = context.numSamples;
    // The guard also lets the meter read sample n - 1.
    if (n < 1)
        return;

    // The phase runs serially; the pulse outputs follow from it a row at a time.
    alignas(32) double phases[subBlockSize];
    float* resetOut = outputs[resetOutput].data[0];
    for (int s = 0; s < n; ++s)
    {
        const bool resetEdge = resetHigh.update(resetRow[s]);
        bool restart = resetEdge;
        if (hostMode)
        {
            // The host jumping back (a loop, a relocation) restarts the pattern.
            const double position = context.ppq + static_cast<double>(s) * context.ppqPerSample;
            // A backward jump of more than 0.01 quarter notes counts as a restart; smaller
            // backsteps are followed without one.
            if (phase - 0.01 > position)
                restart = true;
            phase = position;
        }
        else if (running)
        {
            // A reset edge sets the phase to 0 at that sample, so every pulse output goes high at
            // once.
            phase = resetEdge ? 0.0 : phase + step;
        }

        // The pulse lasts markerSeconds converted to samples and fires on a change from stopped to
        // running or on any restart.
        if ((running && ! wasRunning) || restart)
            resetPulse = pulseSamples(context.sampleRate, markerSeconds);
        wasRunning = running;
        phases[s] = phase;
        resetOut[s] = countDownPulse(resetPulse);
    }

    const int length = rowLength(n);
    // Padding past n repeats the last phase so whole rows can be computed.
    for (int s = n; s < length; ++s)
        phases[s] = phase;
    for (int o = 0; o < pulseOutputs; ++o)
    {
        float* out = outputs[static_cast<size_t>(x1Output + o)].data[0];
        // Stopped, every pulse output is silent, though the phase is still stored.
        if (! running)
        {
            std::fill(out, out + length, 0.0f);
            continue;
        }
        const double rate = pulsesPerQuarter[o];
        for (int s = 0; s < length; ++s)
        {
            const double y = phases[s] * rate;
            // With pw 0.5 and the 1/8 output at rate 2, a phase of 1.3 gives 2.6, whose fraction
            // 0.6 makes the output low.
            out[s] = y - std::floor(y) < pw ? gateHigh : 0.0f;
        }
    }

    // The beat lamp shows the quarter-note output's last sample in the block.
    setMeter(beatMeter, outputs[x1Output].data[0][n - 1] > 0.0f ? 1.0f : 0.0f);
}

ModuleSpec Clock::record()
{
    return moduleRecord<Clock>("clock", "Taktgeber",
                               "Taktimpulse in Vierteln, Achteln, Sechzehnteln, Halben und Ganzen, frei oder im Takt der DAW.")
        .category(sequencing)
        .width(10)
        .columns(2)
        .param(bpmParam, ParamSpec("bpm", "Tempo", 30.0f, 300.0f, 120.0f, Unit::bpm).withMeter(beatMeter))
        .param(sourceParam,
               ParamSpec::choice("source", "Quelle", { "Intern", "DAW" }, 1).withDescription("DAW: folgt Tempo und Transport des Hosts"))
        .param(runParam, ParamSpec::choice("run", "Lauf", { "Stopp", "Läuft" }, 1).withDescription("Nur für die interne Quelle"))
        .param(pwParam, ParamSpec("pw", "Pulsbreite", 0.05f, 0.95f, 0.5f, Unit::percent).withSmallKnob())
        .input(resetInput, PortSpec("reset", "Reset"))
        .output(x1Output, PortSpec("x1", "1/4"))
        .output(x2Output, PortSpec("x2", "1/8"))
        .output(x4Output, PortSpec("x4", "1/16"))
        .output(d2Output, PortSpec("d2", "1/2"))
        .output(d4Output, PortSpec("d4", "1/1"))
        .output(resetOutput, PortSpec("reset", "Reset", "Impuls beim Start"));
}

std::unique_ptr<Module> makeClock()
{
    return makeModule<Clock>();
}
} // namespace lw
