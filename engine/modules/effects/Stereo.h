#pragma once

// What the stereo effects (echo, reverb, chorus, phaser, compressor) share:
// their jacks and the folding of a polyphonic patch into one stereo signal.

#include "engine/Module.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/ModuleSpec.h"
#include "engine/Signal.h"

#include <vector>

namespace lw
{
std::vector<PortSpec> stereoInputs();
std::vector<PortSpec> stereoOutputs();

// All voices of input "l" added up; 0 when unpatched.
inline float sumLeft(const std::vector<const Signal*>& inputs, int sample)
{
    return sumVoices(inputs[0], sample);
}

// All voices of input "r", or of "l" while "r" is unpatched.
inline float sumRight(const std::vector<const Signal*>& inputs, int sample)
{
    return sumVoices(inputs[1] != nullptr ? inputs[1] : inputs[0], sample);
}

// sumLeft and sumRight for every sample of a sub-block, or for its first
// `rows` (whole vectors of 8: rowLength of it), into rows of the caller's own
// that no input overlaps.
void sumStereoRows(const std::vector<const Signal*>& inputs, float* left, float* right, int rows = subBlockSize);

// A record with the stereo jacks in their slots; the echo and the compressor
// give one more input.
template <class T>
RecordBuilder<T> withStereoPorts(RecordBuilder<T> record)
{
    const std::vector<PortSpec> ins = stereoInputs(), outs = stereoOutputs();
    record.input(T::leftInput, ins[0]).input(T::rightInput, ins[1]);
    record.output(T::leftOutput, outs[0]).output(T::rightOutput, outs[1]);
    return record;
}

// A stereo effect renders one voice, whatever its inputs carry.
inline void beginStereo(Module& module)
{
    setOutputVoices(module, 1);
}
} // namespace lw
