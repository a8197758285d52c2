#include "engine/modules/filters/Equalizer.h"

#include "engine/dsp/Pi.h"
#include "engine/ModuleRecord.h"
#include "engine/modules/VoiceBlock.h"

#include <cmath>

namespace lw
{
namespace
{
using Biquad = Equalizer::Biquad;

constexpr double twoPi = 2.0 * piOf<double>;
constexpr double lowCorner = 150.0;
constexpr double highCorner = 5000.0;

// Shelving biquads with slope 1; `high` mirrors the low shelf.
Biquad shelf(double frequency, double gainDb, double fs, bool high)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = twoPi * frequency / fs;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);
    const double q = 2.0 * std::sqrt(a) * alpha;
    const double sign = high ? -1.0 : 1.0; // high shelf: c -> -c and b1, a1 change sign
    const double a0 = (a + 1.0) + sign * (a - 1.0) * c + q;
    Biquad b;
    b.b0 = static_cast<float>(a * ((a + 1.0) - sign * (a - 1.0) * c + q) / a0);
    b.b1 = static_cast<float>(sign * 2.0 * a * ((a - 1.0) - sign * (a + 1.0) * c) / a0);
    b.b2 = static_cast<float>(a * ((a + 1.0) - sign * (a - 1.0) * c - q) / a0);
    b.a1 = static_cast<float>(-sign * 2.0 * ((a - 1.0) + sign * (a + 1.0) * c) / a0);
    b.a2 = static_cast<float>(((a + 1.0) + sign * (a - 1.0) * c - q) / a0);
    return b;
}

Biquad peak(double frequency, double gainDb, double fs)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = twoPi * frequency / fs;
    const double alpha = std::sin(w) / 1.8;
    const double a0 = 1.0 + alpha / a;
    Biquad b;
    b.b0 = static_cast<float>((1.0 + alpha * a) / a0);
    b.b1 = b.a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    b.b2 = static_cast<float>((1.0 - alpha * a) / a0);
    b.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    return b;
}

inline float run(Biquad& b, float x)
{
    const float y = b.b0 * x + b.z1;
    b.z1 = b.b1 * x - b.a1 * y + b.z2;
    b.z2 = b.b2 * x - b.a2 * y;
    return y;
}
} // namespace

bool changed(float a, float b)
{
    return std::abs(a - b) > 1e-6f;
}

void Equalizer::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int n = in != nullptr ? in->voices : 1;
    setOutputVoices(*this, n);

    const float low = param(lowParam);
    const float high = param(highParam);
    const float mid = param(midParam);
    const float midFreq = param(midfreqParam);
    const float fs = context.sampleRate;
    if (changed(low, lastLow) || changed(high, lastHigh) || changed(mid, lastMid) || changed(midFreq, lastMidFreq)
        || fs != lastRate)
    {
        lastLow = low;
        lastHigh = high;
        lastMid = mid;
        lastMidFreq = midFreq;
        lastRate = fs;
        const Biquad made[3] = { shelf(lowCorner, low, fs, false), peak(midFreq, mid, fs), shelf(highCorner, high, fs, true) };
        for (auto& voice : bands)
            for (int i = 0; i < 3; ++i)
            {
                Biquad& b = voice[i];
                b.b0 = made[i].b0;
                b.b1 = made[i].b1;
                b.b2 = made[i].b2;
                b.a1 = made[i].a1;
                b.a2 = made[i].a2;
            }
    }

    // The voices run side by side so their independent chains overlap.
    const float* input[maxVoices];
    for (int v = 0; v < n; ++v)
        input[v] = inputRow(in, v);
    for (int s = 0; s < context.numSamples; ++s)
        for (int v = 0; v < n; ++v)
        {
            Biquad* b = bands[v];
            outputs[outOutput].data[v][s] = run(b[2], run(b[1], run(b[0], input[v][s])));
        }

    // A non-finite input would otherwise stay in the states for good.
    for (int v = 0; v < n; ++v)
        for (Biquad& b : bands[v])
            if (! isFinite(b.z1) || ! isFinite(b.z2))
                b.z1 = b.z2 = 0.0f;
}

ModuleSpec Equalizer::record()
{
    ModuleSpec spec = moduleRecord<Equalizer>({ "eq", "Equalizer", "Dreiband-Klangregelung mit verschiebbaren Mitten.", filters, 9, 2 });
    spec.params = {
        ParamSpec("low", "Tiefen", -15.0f, 15.0f, 0.0f, Unit::decibels),
        ParamSpec("high", "Höhen", -15.0f, 15.0f, 0.0f, Unit::decibels),
        ParamSpec("mid", "Mitten", -15.0f, 15.0f, 0.0f, Unit::decibels),
        ParamSpec("midfreq", "Frequenz", 150.0f, 8000.0f, 1000.0f, Unit::hertz).withCentre(1000.0f),
    };
    spec.inputs = { PortSpec("in", "Eingang") };
    spec.outputs = { PortSpec("out", "Ausgang") };
    return spec;
}
} // namespace lw
