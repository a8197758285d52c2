#include "engine/modules/filters/Equalizer.h"

#include "engine/dsp/Pi.h"
#include "engine/ModuleRecord.h"
#include "engine/block/Lanes.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
using Biquad = Equalizer::Biquad;

constexpr double twoPi = 2.0 * piOf<double>;
constexpr double lowCorner = 150.0;
constexpr double highCorner = 5000.0;

// The angle of a band's frequency, kept just below Nyquist: past it the
// biquads turn unstable (only at rates far below any host's).
double bandAngle(double frequency, double fs)
{
    return twoPi * std::min(frequency, 0.48 * fs) / fs;
}

// Shelving biquads with slope 1; `high` mirrors the low shelf.
Biquad shelf(double frequency, double gainDb, double fs, bool high)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = bandAngle(frequency, fs);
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
    const double w = bandAngle(frequency, fs);
    const double alpha = std::sin(w) / 1.8;
    const double a0 = 1.0 + alpha / a;
    Biquad b;
    b.b0 = static_cast<float>((1.0 + alpha * a) / a0);
    b.b1 = b.a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    b.b2 = static_cast<float>((1.0 - alpha * a) / a0);
    b.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    return b;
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
    if (changed(low, lastLow) || changed(high, lastHigh) || changed(mid, lastMid) || changed(midFreq, lastMidFreq) || fs != lastRate)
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

    render(context.numSamples, n);
}

// Unfused clones: fused multiply-adds would round differently, and the
// shelves' poles near 1 magnify that; eight voices fill one AVX2 vector.
LW_UNFUSED_CLONES void Equalizer::render(int numSamples, int n)
{
    // Every voice runs the same three biquads: in voice lanes one recursion
    // step serves all voices.
    const float* rows[maxVoices];
    laneRows(patchedInput(*this, inInput), n, rows);
    alignas(32) float lanes[subBlockSize][maxVoices];
    rowsToLanes(rows, lanes, numSamples);

    alignas(32) float z1[3][maxVoices], z2[3][maxVoices];
    for (int i = 0; i < 3; ++i)
        for (int v = 0; v < maxVoices; ++v)
        {
            z1[i][v] = v < n ? bands[v][i].z1 : 0.0f;
            z2[i][v] = v < n ? bands[v][i].z2 : 0.0f;
        }
    // Every voice holds the same coefficients: they are always set together.
    const Biquad* coefficients = bands[0];
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < maxVoices; ++v)
        {
            // Transposed direct form II.
            auto run = [&](int i, float sample) LW_LAMBDA_INLINE
            {
                const Biquad& b = coefficients[i];
                const float y = b.b0 * sample + z1[i][v];
                z1[i][v] = b.b1 * sample - b.a1 * y + z2[i][v];
                z2[i][v] = b.b2 * sample - b.a2 * y;
                return y;
            };
            lanes[s][v] = run(2, run(1, run(0, lanes[s][v])));
        }
    lanesToSignal(lanes, outputs[outOutput], numSamples);

    // A non-finite input would otherwise stay in the states for good.
    for (int v = 0; v < n; ++v)
        for (int i = 0; i < 3; ++i)
        {
            const bool finite = isFinite(z1[i][v]) && isFinite(z2[i][v]);
            bands[v][i].z1 = finite ? z1[i][v] : 0.0f;
            bands[v][i].z2 = finite ? z2[i][v] : 0.0f;
        }
}

ModuleSpec Equalizer::record()
{
    return moduleRecord<Equalizer>("eq", "Equalizer", "Dreiband-Klangregelung mit verschiebbaren Mitten.")
        .category(filters)
        .width(9)
        .columns(2)
        .param(lowParam, ParamSpec("low", "Tiefen", -15.0f, 15.0f, 0.0f, Unit::decibels))
        .param(highParam, ParamSpec("high", "Höhen", -15.0f, 15.0f, 0.0f, Unit::decibels))
        .param(midParam, ParamSpec("mid", "Mitten", -15.0f, 15.0f, 0.0f, Unit::decibels))
        .param(midfreqParam, ParamSpec("midfreq", "Frequenz", 150.0f, 8000.0f, 1000.0f, Unit::hertz).withCentre(1000.0f))
        .input(inInput, PortSpec("in", "Eingang"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeEqualizer()
{
    return makeModule<Equalizer>();
}
} // namespace lw
