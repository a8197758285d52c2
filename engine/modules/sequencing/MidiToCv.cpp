#include "engine/modules/sequencing/MidiToCv.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"

#include <algorithm>

namespace lw
{
void MidiToCv::process(const ProcessContext& context)
{
    const int n = std::clamp(static_cast<int>(context.pitch->voices), 1, maxVoices);
    for (int o = voctOutput; o <= retrigOutput; ++o)
        outputs[static_cast<size_t>(o)].voices = n;
    outputs[bendOutput].voices = 1;
    outputs[modOutput].voices = 1;

    const int numSamples = context.numSamples;
    for (int v = 0; v < n; ++v)
    {
        for (int s = 0; s < numSamples; ++s)
        {
            const float g = context.gate->data[v][s];
            outputs[voctOutput].data[v][s] = flushSubnormal(context.pitch->data[v][s]);
            outputs[gateOutput].data[v][s] = flushSubnormal(g);
            outputs[velOutput].data[v][s] = flushSubnormal(context.velocity->data[v][s]);
            outputs[atOutput].data[v][s] = flushSubnormal(context.pressure->data[v][s]);

            if (gateHigh[v].update(g))
                retrigCount[v] = pulseSamples(sampleRate, triggerSeconds);
            outputs[retrigOutput].data[v][s] = countDownPulse(retrigCount[v]);
        }
    }

    // The ±2 semitone bend range, ±1/6 V, becomes ±5 V.
    const float bendVolts = flushSubnormal(context.pitchBend * 30.0f);
    const float wheelVolts = flushSubnormal(context.modWheel * 10.0f);
    for (int s = 0; s < numSamples; ++s)
    {
        outputs[bendOutput].data[0][s] = bendVolts;
        outputs[modOutput].data[0][s] = wheelVolts;
    }
}

ModuleSpec MidiToCv::record()
{
    ModuleSpec spec = moduleRecord<MidiToCv>(
        { "midi", "MIDI-Eingang", "Die Noten aus DAW, MIDI-Keyboard und Klaviatur als Steuerspannungen, polyphon.", sequencing, 10, 0 });
    spec.outputs = {
        PortSpec("voct", "V/Okt", "", -1),
        PortSpec("gate", "Gate", "", -1),
        PortSpec("vel", "Anschlag", "0 bis 10 V", -1),
        PortSpec("at", "Druck", "Aftertouch 0 bis 10 V", -1),
        PortSpec("retrig", "Trigger", "Kurzer Impuls bei jedem Anschlag", -1),
        PortSpec("bend", "Bend", "Pitch-Bend -5 bis +5 V", -1),
        PortSpec("mod", "Modrad", "0 bis 10 V", -1),
    };
    return spec;
}
} // namespace lw
