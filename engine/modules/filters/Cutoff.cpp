/*
 * Builds the cutoff knob's spec: 20 Hz to 20 kHz, default 1200 Hz.
 */
#include "engine/modules/filters/Cutoff.h"

namespace lw
{
ParamSpec cutoffParam()
{
    return ParamSpec("cutoff", "Cutoff", 20.0f, 20000.0f, 1200.0f, Unit::hertz).withCentre(1000.0f).withDescription("Grenzfrequenz");
}
} // namespace lw
