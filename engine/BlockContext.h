#pragma once

#include "engine/Signal.h"

namespace lw
{
// The keyboard's signals, which unpatched pitch, gate, velocity, pressure and
// gate-level inputs read.
struct KeyboardSignals
{
    const Signal* pitch = nullptr;
    const Signal* gate = nullptr;
    const Signal* velocity = nullptr;
    const Signal* pressure = nullptr;
    const Signal* gateLevel = nullptr;
};

// The context of a host block, for the engine, the module tests and the
// bench alike: rows of the keyboard's signals hold one value each, and the
// tempo is taken as given. The caller sets what changes per sub-block
// (numSamples, pitchBend, modWheel, heldNoteCount, ppq).
ProcessContext blockContext(float sampleRate, int voices, const KeyboardSignals& keyboard, const Transport& transport,
                            const int32_t* heldNotes, const float* macros);
} // namespace lw
