/*
 * Checks that lw::inputRow, which returns a whole sub-block row for one voice, matches
 * lw::readInput sample by sample for a null buffer, a one-voice buffer and a three-voice buffer.
 */
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"

#include <gtest/gtest.h>

namespace
{
// The per-sub-block row follows the one-voice rule sample for sample.
TEST(InputRows, AgreeWithTheInputReadingRule)
{
    lw::Signal mono, three;
    three.voices = 3;
    for (int v = 0; v < lw::maxVoices; ++v)
        for (int s = 0; s < lw::subBlockSize; ++s)
        {
            // Values differ in sign per buffer and by voice and sample, so any mixed-up source
            // shows up.
            mono.data[v][s] = static_cast<float>(100 * v + s);
            three.data[v][s] = static_cast<float>(-100 * v - s);
        }
    // The null pointer stands for an input with no buffer.
    const lw::Signal* buffers[] = { nullptr, &mono, &three };
    for (const lw::Signal* buffer : buffers)
        for (int v = 0; v < lw::maxVoices; ++v)
        {
            const float* row = lw::inputRow(buffer, v);
            for (int s = 0; s < lw::subBlockSize; ++s)
                ASSERT_EQ(row[s], lw::readInput(buffer, v, s)) << v << " " << s;
        }
}
} // namespace
