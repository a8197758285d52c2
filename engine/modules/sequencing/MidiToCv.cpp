#include "MidiToCv.h"

#include "Pulse.h"

#include <algorithm>

namespace lw
{
void MidiToCv::process(const ProcessContext& context)
{
    const int n = std::clamp(static_cast<int>(context.pitch->voices), 1, maxVoices);
    for (int o = voct; o <= retrig; ++o)
        outputs[static_cast<size_t>(o)].voices = n;
    outputs[bend].voices = 1;
    outputs[mod].voices = 1;

    const int numSamples = context.numSamples;
    for (int v = 0; v < n; ++v)
    {
        for (int s = 0; s < numSamples; ++s)
        {
            const float g = context.gate->data[v][s];
            outputs[voct].data[v][s] = flushSubnormal(context.pitch->data[v][s]);
            outputs[gate].data[v][s] = flushSubnormal(g);
            outputs[vel].data[v][s] = flushSubnormal(context.velocity->data[v][s]);
            outputs[at].data[v][s] = flushSubnormal(context.pressure->data[v][s]);

            if (gateHigh[v].update(g))
                retrigCount[v] = pulseSamples(sampleRate, triggerSeconds);
            outputs[retrig].data[v][s] = countDownPulse(retrigCount[v]);
        }
    }

    // The ±2 semitone bend range, ±1/6 V, becomes ±5 V.
    const float bendVolts = flushSubnormal(context.pitchBend * 30.0f);
    const float wheelVolts = flushSubnormal(context.modWheel * 10.0f);
    for (int s = 0; s < numSamples; ++s)
    {
        outputs[bend].data[0][s] = bendVolts;
        outputs[mod].data[0][s] = wheelVolts;
    }
}

std::unique_ptr<Module> makeMidiToCv()
{
    return std::make_unique<MidiToCv>();
}

ModuleSpec midiToCvSpec()
{
    ModuleSpec spec;
    spec.id = "midi";
    spec.name = "MIDI-Eingang";
    spec.description = "Die Noten aus DAW, MIDI-Keyboard und Klaviatur als Steuerspannungen, polyphon.";
    spec.category = sequencing;
    spec.width = 10;
    spec.columns = 0;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 0;
    spec.outputs = {
        PortSpec("voct", "V/Okt", "", -1),
        PortSpec("gate", "Gate", "", -1),
        PortSpec("vel", "Anschlag", "0 bis 10 V", -1),
        PortSpec("at", "Druck", "Aftertouch 0 bis 10 V", -1),
        PortSpec("retrig", "Trigger", "Kurzer Impuls bei jedem Anschlag", -1),
        PortSpec("bend", "Bend", "Pitch-Bend -5 bis +5 V", -1),
        PortSpec("mod", "Modrad", "0 bis 10 V", -1),
    };
    spec.factory = makeMidiToCv;
    return spec;
}
} // namespace lw
