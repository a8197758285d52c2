/*
 * Fills a ProcessContext for a host block from the keyboard's signal pointers, the transport, and
 * the caller's held-note and macro arrays. The pointers are stored, not copied, so they must
 * outlive every use of the context.
 */
#include "engine/BlockContext.h"

namespace lw
{
ProcessContext blockContext(float sampleRate, int voices, const KeyboardSignals& keyboard, const Transport& transport,
                            const int32_t* heldNotes, const float* macros)
{
    ProcessContext context;
    context.sampleRate = sampleRate;
    // The sample rate must not be 0.
    context.invSampleRate = 1.0f / sampleRate;
    context.voices = voices;
    context.pitch = keyboard.pitch;
    context.gate = keyboard.gate;
    context.velocity = keyboard.velocity;
    context.pressure = keyboard.pressure;
    context.gateLevel = keyboard.gateLevel;
    context.keyRowsSteady = true;
    context.bpm = transport.bpm;
    context.playing = transport.playing;
    context.ppqValid = transport.ppqValid;
    // Quarter notes per sample. For example, at 120 bpm and 48000 Hz this gives 2 / 48000, about
    // 4.17e-5.
    context.ppqPerSample = transport.bpm / 60.0 / static_cast<double>(sampleRate);
    context.heldNotes = heldNotes;
    context.macros = macros;
    return context;
}
} // namespace lw
