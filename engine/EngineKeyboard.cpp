#include "engine/Engine.h"
#include "engine/ModuleRules.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lw
{
void Engine::handleMidi(const MidiEvent& event)
{
    keyboardSettled = false;
    switch (event.status & 0xF0)
    {
        case 0x90:
            if (event.data2 > 0)
                noteOn(event.data1, static_cast<float>(event.data2) / 127.0f);
            else
                noteOff(event.data1);
            break;
        case 0x80:
            noteOff(event.data1);
            break;
        case 0xE0:
            pitchBend = (static_cast<float>(event.data2 * 128 + event.data1) - 8192.0f) / 8192.0f * 2.0f;
            break;
        case 0xD0:
            channelPressure = static_cast<float>(event.data1) / 127.0f;
            break;
        case 0xA0:
            for (Voice& v : voices)
                if (v.note == event.data1 && v.gate)
                    v.pressure = static_cast<float>(event.data2) / 127.0f;
            break;
        case 0xB0:
            if (event.data1 == 1)
            {
                modWheel = static_cast<float>(event.data2) / 127.0f;
            }
            else if (event.data1 == 64)
            {
                if (sustain && event.data2 < 64)
                    releaseSustainedVoices();
                sustain = event.data2 >= 64;
            }
            else if (event.data1 == 120 || event.data1 == 123)
            {
                for (Voice& v : voices)
                {
                    v.gate = false;
                    v.sustained = false;
                    v.gatePending = false;
                }
                heldCount = 0;
            }
            break;
        default:
            break;
    }
}

void Engine::removeHeldNote(int note)
{
    for (int i = 0; i < heldCount; ++i)
    {
        if (heldNotes[i] == note)
        {
            for (int j = i + 1; j < heldCount; ++j)
                heldNotes[j - 1] = heldNotes[j];
            --heldCount;
            return;
        }
    }
}

int Engine::chooseVoice(int note) const
{
    for (int i = 0; i < activeVoices; ++i)
        if (voices[i].note == note)
            return i;

    int best = -1;
    for (int i = 0; i < activeVoices; ++i)
        if (! voices[i].gate && (best < 0 || voices[i].age < voices[best].age))
            best = i;
    if (best >= 0)
        return best;

    best = 0;
    for (int i = 1; i < activeVoices; ++i)
        if (voices[i].age < voices[best].age)
            best = i;
    return best;
}

void Engine::startVoice(Voice& voice, int note, float velocity)
{
    // A gate still high as last published must drop for a sub-block, or a
    // note-off and note-on inside one sub-block would give no new attack.
    voice.retrigger = voice.gate || voice.gatePublished;
    voice.velocity = velocity;
    voice.note = note;
    voice.gate = true;
    voice.gatePending = true;
    voice.sustained = false;
    voice.pressure = 0.0f;
    ++ageCounter;
    voice.age = ageCounter;
}

void Engine::noteOn(int note, float velocity)
{
    removeHeldNote(note);
    if (heldCount < maxHeldNotes)
        heldNotes[heldCount++] = note;

    if (activeVoices == 1)
    {
        Voice& v = voices[0];
        // Legato while a gate is held; a new attack when the gate had closed
        // within the same sub-block.
        if (! v.gate && v.gatePublished)
            v.retrigger = true;
        if (! v.gate)
            v.gatePending = true;
        v.velocity = velocity;
        v.note = note;
        v.gate = true;
        v.sustained = false;
        return;
    }

    startVoice(voices[chooseVoice(note)], note, velocity);
}

void Engine::noteOff(int note)
{
    removeHeldNote(note);

    if (activeVoices == 1)
    {
        Voice& v = voices[0];
        if (v.note != note)
            return;
        if (heldCount > 0)
            v.note = heldNotes[heldCount - 1];
        else if (sustain)
            v.sustained = true;
        else
            v.gate = false;
        return;
    }

    for (int i = 0; i < activeVoices; ++i)
    {
        Voice& v = voices[i];
        if (v.note == note && v.gate && ! v.sustained)
        {
            if (sustain)
                v.sustained = true;
            else
                v.gate = false;
        }
    }
}

void Engine::releaseSustainedVoices()
{
    for (Voice& v : voices)
    {
        if (v.sustained)
        {
            v.gate = false;
            v.sustained = false;
        }
    }
}

void Engine::resetVoices()
{
    for (Voice& v : voices)
    {
        // What the modules last saw still decides whether the next note needs a gap.
        const bool published = v.gatePublished;
        v = Voice {};
        v.gatePublished = published;
    }
    keyboardSettled = false;
    sustain = false;
    heldCount = 0;
}

void Engine::computeGateDecay()
{
    // The one-pole law with 2 ms rising and 30 ms falling.
    const float rise = 1.0f - std::exp(-1.0f / (sampleRate * 0.002f));
    const float fall = 1.0f - std::exp(-1.0f / (sampleRate * 0.03f));
    double riseLeft = 1.0, fallLeft = 1.0;
    for (int s = 0; s < subBlockSize; ++s)
    {
        riseLeft *= 1.0 - static_cast<double>(rise);
        fallLeft *= 1.0 - static_cast<double>(fall);
        gateRiseDecay[s] = static_cast<float>(riseLeft);
        gateFallDecay[s] = static_cast<float>(fallLeft);
    }
}

namespace
{
// A whole row of one value, written only when the value it holds differs.
void fillRowIfChanged(float* row, float& held, float value)
{
    if (value == held)
        return;
    std::fill(row, row + subBlockSize, value);
    held = value;
}
} // namespace

void Engine::updateKeyboardSignals(int numSamples)
{
    // Until an event arrives, a settled keyboard writes what its rows hold.
    if (keyboardSettled && numSamples <= keyboardSteadyLength)
        return;
    const int n = activeVoices;
    for (Signal* s : { &keyPitch, &keyGate, &keyVelocity, &keyPressure, &keyGateLevel })
        s->voices = n;

    bool settled = true;
    int steadyLength = subBlockSize;
    for (int i = 0; i < n; ++i)
    {
        Voice& v = voices[i];
        const float pitch = (v.note < 0 ? 0.0f : static_cast<float>(v.note - 60) / 12.0f) + pitchBend / 12.0f;
        const bool gateOn = (v.gate || v.gatePending) && ! v.retrigger;
        const float gateValue = gateOn ? gateHigh : 0.0f;
        const float velocityValue = v.velocity * 10.0f;
        const float pressureValue = std::max(v.pressure, channelPressure) * 10.0f;
        KeyRows& rows = keyRows[i];
        fillRowIfChanged(keyPitch.data[i], rows.pitch, pitch);
        fillRowIfChanged(keyGate.data[i], rows.gate, gateValue);
        fillRowIfChanged(keyVelocity.data[i], rows.velocity, velocityValue);
        fillRowIfChanged(keyPressure.data[i], rows.pressure, pressureValue);
        // A retriggered voice still owes its pending gate to the next sub-block.
        if (! v.retrigger)
            v.gatePending = false;
        v.retrigger = false;
        v.gatePublished = gateOn;
        // The next sub-block shows the same gate unless one is still pending.
        settled = settled && ! v.gatePending && v.gate == gateOn;

        const float target = gateOn ? 1.0f : 0.0f;
        const float start = gateSmooth[i];
        // Settled, the smoothed gate is a constant row like the others.
        if (start == target)
        {
            fillRowIfChanged(keyGateLevel.data[i], rows.level, target);
            continue;
        }
        const float* decay = target > start ? gateRiseDecay : gateFallDecay;
        const float distance = start - target;
        // The whole row: a fixed length keeps this loop vectorised.
        alignas(32) float level[subBlockSize];
        for (int s = 0; s < subBlockSize; ++s)
            level[s] = target + distance * decay[s];
        // A rise can stall a step short of its target, where the first
        // samples all round back to the start (the row is monotonic, so they
        // are a prefix): over sub-blocks no longer than that prefix the level
        // holds still like a settled one.
        int stalled = 0;
        for (int s = 0; s < subBlockSize; ++s)
            stalled += static_cast<int>(level[s] == start);
        if (stalled >= numSamples)
        {
            fillRowIfChanged(keyGateLevel.data[i], rows.level, start);
            steadyLength = std::min(steadyLength, stalled);
            continue;
        }
        settled = false;
        // Past the sub-block's rows the row is stale: what modules compute
        // from it there never reaches the host.
        copyRow(level, keyGateLevel.data[i], rowLength(numSamples));
        rows.level = std::numeric_limits<float>::quiet_NaN();
        gateSmooth[i] = level[numSamples - 1];
    }
    keyboardSettled = settled;
    keyboardSteadyLength = steadyLength;
}
} // namespace lw
