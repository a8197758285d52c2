/*
 * Copies the keyboard signals carried by the context to output jacks. Pitch, gate, velocity and
 * pressure go out per voice, a short retrigger pulse marks each rising gate per voice, and pitch
 * bend and mod wheel go out as mono constants. The voice count follows the context's pitch signal.
 * gateHigh and retrigCount hold each voice's edge detector and remaining pulse samples across
 * blocks.
 */
#include "engine/modules/sequencing/MidiToCv.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>

namespace lw
{
void MidiToCv::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void MidiToCv::render(const ProcessContext& context)
{
    // Clamped so at least one voice is written even when the pitch signal reports none, and never
    // more than maxVoices.
    const int n = std::clamp(static_cast<int>(context.pitch->voices), 1, maxVoices);
    // This loop depends on voctOutput through retrigOutput being consecutive ids, all of them
    // polyphonic.
    for (int o = voctOutput; o <= retrigOutput; ++o)
        outputs[static_cast<size_t>(o)].voices = n;
    outputs[bendOutput].voices = 1;
    outputs[modOutput].voices = 1;

    const int numSamples = context.numSamples;
    const int length = rowLength(numSamples);
    // Through a local row, which nothing else can alias, so the loop vectorises.
    auto pass = [length](const float* from, float* to) LW_LAMBDA_INLINE
    {
        alignas(32) float flushed[subBlockSize];
        for (int s = 0; s < length; ++s)
            flushed[s] = flushSubnormal(from[s]);
        copyRow(flushed, to, length);
    };
    for (int v = 0; v < n; ++v)
    {
        const float* gate = context.gate->data[v];
        pass(context.pitch->data[v], outputs[voctOutput].data[v]);
        pass(gate, outputs[gateOutput].data[v]);
        pass(context.velocity->data[v], outputs[velOutput].data[v]);
        pass(context.pressure->data[v], outputs[atOutput].data[v]);
        float* retrig = outputs[retrigOutput].data[v];
        // A held or released key gives at most one edge, at the first sample:
        // the pulse is then a run of high samples from the start.
        if (isSteadyKeyboard(context.gate, context) || isConstant(gate, numSamples))
        {
            if (gateHigh[v].update(gate[0]))
                retrigCount[v] = pulseSamples(context.sampleRate, triggerSeconds);
            // With 10 pulse samples left and a 64-sample block, the first 10 samples are high and
            // the count drops to 0; a count of 100 would leave 36 for the next block.
            const int high = std::min(retrigCount[v], numSamples);
            for (int s = 0; s < length; ++s)
                retrig[s] = s < high ? lw::gateHigh : 0.0f;
            retrigCount[v] -= high;
            continue;
        }
        for (int s = 0; s < numSamples; ++s)
        {
            if (gateHigh[v].update(gate[s]))
                retrigCount[v] = pulseSamples(context.sampleRate, triggerSeconds);
            // countDownPulse gives the high level while the count lasts.
            retrig[s] = countDownPulse(retrigCount[v]);
        }
    }

    // The ±2 semitone bend range, ±1/6 V, becomes ±5 V.
    const float bendVolts = flushSubnormal(context.pitchBend * 30.0f);
    // A mod wheel value from 0 to 1 becomes 0 to 10 V.
    const float wheelVolts = flushSubnormal(context.modWheel * 10.0f);
    for (int s = 0; s < length; ++s)
    {
        outputs[bendOutput].data[0][s] = bendVolts;
        outputs[modOutput].data[0][s] = wheelVolts;
    }
}

ModuleSpec MidiToCv::record()
{
    return moduleRecord<MidiToCv>("midi", "MIDI-Eingang", "Die Noten aus DAW, MIDI-Keyboard und Klaviatur als Steuerspannungen, polyphon.")
        .category(sequencing)
        .width(10)
        .output(voctOutput, PortSpec("voct", "V/Okt"))
        .output(gateOutput, PortSpec("gate", "Gate"))
        .output(velOutput, PortSpec("vel", "Anschlag", "0 bis 10 V"))
        .output(atOutput, PortSpec("at", "Druck", "Aftertouch 0 bis 10 V"))
        .output(retrigOutput, PortSpec("retrig", "Trigger", "Kurzer Impuls bei jedem Anschlag"))
        .output(bendOutput, PortSpec("bend", "Bend", "Pitch-Bend -5 bis +5 V"))
        .output(modOutput, PortSpec("mod", "Modrad", "0 bis 10 V"));
}

std::unique_ptr<Module> makeMidiToCv()
{
    return makeModule<MidiToCv>();
}
} // namespace lw
