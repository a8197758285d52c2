/*
 * Turns parameter values into display text by unit, and turns typed text back into values.
 * formatValue picks digits and suffix from the unit and the magnitude. valueFromText trims the
 * text, parses it by unit through readUnit, drops non-finite results and clamps to the spec's
 * range. Parsing accepts what formatting writes (suffixes, signs, choice and wave names) as well
 * as bare numbers. In scaled units, a bare number takes the scale of the text the box currently
 * shows, which readUnit gets by formatting shownValue.
 */
#include "ui/ValueFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

// Numbers are written and read with <charconv>, never printf or strtod: hosts
// set the process's number locale to the user's, which would print and read a
// decimal comma.
namespace
{
juce::String numberText(double x, std::chars_format format, int precision)
{
    // Room for any double with up to two decimals, its sign and its point.
    char buffer[std::numeric_limits<double>::max_exponent10 + 8];
    const auto written = std::to_chars(std::begin(buffer), std::end(buffer), x, format, precision);
    // to_chars writes no terminator; the String takes exactly the written length.
    return juce::String(buffer, static_cast<size_t>(written.ptr - buffer));
}

juce::String withDecimals(double x, int decimals)
{
    return numberText(x, std::chars_format::fixed, decimals);
}

// Ties go to even; adding 0.0 turns -0 into 0 so no integer text reads "-0".
double asInteger(double x)
{
    return std::nearbyint(x) + 0.0;
}

juce::String integerText(double x)
{
    return withDecimals(asInteger(x), 0);
}

// Six significant digits without trailing zeros, as "%g" in the C locale.
juce::String generalText(double x)
{
    return numberText(x, std::chars_format::general, 6);
}

double halfAwayFromZero(double x)
{
    // Ties go away from zero here, unlike asInteger: 2.5 gives 3, while asInteger gives 2.
    return std::round(x);
}

// A sign for a number text that has none of its own.
juce::String withSign(bool positive, const juce::String& number)
{
    // withSign(true, "5") gives "+5". Callers pass false for zero and negatives, and a text that
    // already starts with '-' is left as it is.
    return positive && ! number.startsWithChar('-') ? "+" + number : number;
}

int choiceIndex(double x, int count)
{
    const double r = asInteger(x);
    // NaN and anything that rounds to 0 or below pick the first entry; values above the range pick
    // the last. Example: count 3 and x 4.6 give r 5 and then index 2.
    if (! (r > 0.0))
        return 0;
    return static_cast<int>(std::min(r, static_cast<double>(count - 1)));
}

const juce::String& waveName(int index)
{
    static const juce::String names[] = { "Sinus", "Dreieck", juce::String::fromUTF8("S\xc3\xa4ge"), "Rechteck" };
    // Indices outside 0..3 take the nearest name.
    return names[std::clamp(index, 0, 3)];
}

const juce::String& morphMark()
{
    static const juce::String mark = juce::String::fromUTF8("\xe2\x80\xba"); // ›
    return mark;
}

const juce::String& divideSign()
{
    static const juce::String sign = juce::String::fromUTF8("\xc3\xb7"); // ÷
    return sign;
}

const juce::String& minusInfinity()
{
    static const juce::String text = juce::String::fromUTF8("-\xe2\x88\x9e"); // -∞
    return text;
}

juce::String waveformText(double x)
{
    // Morph positions outside the shapes' range show the nearest end.
    const int k = std::isfinite(x) ? static_cast<int>(std::clamp(std::trunc(x), 0.0, 2.0)) : 0;
    const double f = x - k;
    // The negation also catches NaN and negative fractions, so x -1 gives k 0, f -1, and the first
    // name.
    if (! (f >= 0.04))
        return waveName(k);
    // Near the next whole number it shows the next shape: x 2.98 gives k 2, f 0.98, name 3. Any x
    // of 3 or more gives f above 1 and also name 3.
    if (f > 0.96)
        return waveName(k + 1);
    // Between two shapes it shows both abbreviated around the mark: x 1.5 gives the first three
    // letters of name 1, the mark, and the first three of name 2.
    return waveName(k).substring(0, 3) + morphMark() + waveName(k + 1).substring(0, 3);
}

// A whole-text decimal number ("-12", "+0.5", "2,5", "1e-3"); nothing for
// anything else, and nothing for values that are not finite.
std::optional<double> readNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    std::string plain;
    if (*p == '+' || *p == '-')
    {
        // from_chars takes no leading "+".
        if (*p == '-')
            plain += '-';
        ++p;
    }
    int digits = 0;
    bool point = false;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            plain += static_cast<char>(c);
            ++digits;
        }
        else if ((c == '.' || c == ',') && ! point)
        {
            plain += '.';
            point = true;
        }
        else
            break;
    }
    // At least one digit before any exponent, so ".", "-" or "," alone are no number.
    if (digits == 0)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        plain += 'e';
        ++p;
        if (*p == '+' || *p == '-')
            plain += static_cast<char>(*p++);
        int exponentDigits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++exponentDigits)
            plain += static_cast<char>(*p);
        // "2e" or "2e-" with no exponent digits is rejected.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Anything left over rejects the whole text: "12abc" gives nothing.
    if (! p.isEmpty())
        return std::nullopt;
    double value = 0.0;
    const auto read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Out of range ("1e999") is no value.
    if (read.ec != std::errc())
        return std::nullopt;
    return value;
}

// The number in front of one of the unit's suffixes, times the suffix's
// scale; longer suffixes are listed first so "ms" wins over "s", and the base
// unit comes last. A bare number counts in the suffix the box shows, so "20"
// next to "10 ms" means 20 ms, not 20 s.
struct Suffix
{
    const char* text;
    double scale;
};

std::optional<double> readScaled(const juce::String& text, std::initializer_list<Suffix> suffixes, const juce::String& shown)
{
    const auto trimmed = text.trim();
    std::optional<double> shownScale;
    for (const auto& suffix : suffixes)
    {
        const auto s = juce::String::fromUTF8(suffix.text);
        if (trimmed.endsWithIgnoreCase(s))
            if (auto number = readNumber(trimmed.dropLastCharacters(s.length())))
                return *number * suffix.scale;
        // The first suffix the shown text ends with sets the scale for a bare number; this match
        // is case-sensitive, the typed one is not. For seconds, shown "10 ms" gives 0.001, so "20"
        // reads as 0.02.
        if (! shownScale && shown.endsWith(s))
            shownScale = suffix.scale;
    }
    if (auto number = readNumber(trimmed))
        return *number * shownScale.value_or(std::prev(suffixes.end())->scale);
    return std::nullopt;
}

std::optional<double> readChoice(const std::vector<std::string>& choices, const juce::String& text)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (text.equalsIgnoreCase(juce::String::fromUTF8(choices[i].c_str())))
            return static_cast<double>(i);
    return readNumber(text);
}

std::optional<double> readPan(const juce::String& text)
{
    if (text.equalsIgnoreCase("Mitte"))
        return 0.0;
    for (const auto& [side, sign] : { std::pair { "L", -1.0 }, std::pair { "R", 1.0 } })
        if (text.startsWithIgnoreCase(side))
        {
            // "L30" and "L 30" both give -0.3, because readNumber trims the rest; "L -5" is
            // rejected.
            const auto amount = readNumber(text.substring(1));
            if (! amount || *amount < 0.0)
                return std::nullopt;
            return sign * *amount / 100.0;
        }
    // A bare number counts as percent: "-50" gives -0.5.
    if (auto number = readNumber(text))
        return *number / 100.0;
    return std::nullopt;
}

std::optional<double> readWaveform(const juce::String& text)
{
    for (int k = 0; k < 4; ++k)
    {
        if (text.equalsIgnoreCase(waveName(k)))
            return static_cast<double>(k);
        // A morph label between shapes k and k + 1 reads as k + 0.5.
        if (k < 3 && text.equalsIgnoreCase(waveName(k).substring(0, 3) + morphMark() + waveName(k + 1).substring(0, 3)))
            return k + 0.5;
    }
    return readNumber(text);
}

std::optional<double> readGain(const juce::String& text)
{
    // The "dB" suffix is optional and any space before it is trimmed.
    const auto number = text.endsWithIgnoreCase("dB") ? text.dropLastCharacters(2).trim() : text;
    if (number == minusInfinity())
        return 0.0;
    if (auto decibels = readNumber(number))
        return std::pow(10.0, *decibels / 20.0);
    return std::nullopt;
}

std::optional<double> readUnit(const lw::ParamSpec& spec, const juce::String& text, float shownValue)
{
    // The current value's own text decides the scale of a bare number.
    const auto shown = formatValue(spec, shownValue);
    switch (spec.unit)
    {
        case lw::Unit::percent:
            return readScaled(text, { { "%", 0.01 } }, shown);
        case lw::Unit::hertz:
            return readScaled(text, { { "kHz", 1000.0 }, { "Hz", 1.0 } }, shown);
        case lw::Unit::seconds:
            return readScaled(text, { { "ms", 0.001 }, { "s", 1.0 } }, shown);
        case lw::Unit::decibels:
            return readScaled(text, { { "dB", 1.0 } }, shown);
        case lw::Unit::semitones:
            return readScaled(text, { { "HT", 1.0 } }, shown);
        case lw::Unit::octaves:
            return readScaled(text, { { "Okt", 1.0 } }, shown);
        case lw::Unit::volts:
            return readScaled(text, { { "V", 1.0 } }, shown);
        case lw::Unit::choice:
            return readChoice(spec.choices, text);
        case lw::Unit::bpm:
            return readScaled(text, { { "BPM", 1.0 } }, shown);
        case lw::Unit::ratio:
            return readScaled(text, { { ":1", 1.0 } }, shown);
        case lw::Unit::divider:
            // A leading division sign, as formatValue writes it, is dropped.
            return readNumber(text.startsWith(divideSign()) ? text.substring(1) : text);
        case lw::Unit::gain:
            return readGain(text);
        case lw::Unit::pan:
            return readPan(text);
        case lw::Unit::waveform:
            return readWaveform(text);
        case lw::Unit::cents:
            return readScaled(text, { { "ct", 1.0 } }, shown);
        case lw::Unit::integer:
        case lw::Unit::number:
        default:
            return readNumber(text);
    }
}
} // namespace

juce::String signPrefix(float value)
{
    // Only positive values get a "+"; negatives carry their own minus, and zero gets nothing.
    return value > 0.0f ? "+" : "";
}

juce::String formatValue(const lw::ParamSpec& spec, float value)
{
    const double x = value;
    switch (spec.unit)
    {
        case lw::Unit::percent:
        {
            const double r = asInteger(100.0 * x);
            // The sign is shown only for ranges that go below zero: 0.5 gives "+50 %" there and
            // "50 %" elsewhere.
            return withSign(spec.min < 0.0f && r > 0.0, integerText(r)) + " %";
        }
        case lw::Unit::hertz:
            // 5 gives "5.00 Hz", 50 gives "50.0 Hz", 500 gives "500 Hz", 2500 gives "2.50 kHz" and
            // 12000 gives "12.0 kHz".
            if (x < 10.0)
                return withDecimals(x, 2) + " Hz";
            if (x < 100.0)
                return withDecimals(x, 1) + " Hz";
            if (x < 1000.0)
                return integerText(x) + " Hz";
            return withDecimals(x / 1000.0, x < 10000.0 ? 2 : 1) + " kHz";
        case lw::Unit::seconds:
            // 0.005 gives "5.0 ms", 0.25 gives "250 ms" and 1.5 gives "1.50 s".
            if (x < 0.0095)
                return withDecimals(1000.0 * x, 1) + " ms";
            if (x < 1.0)
                return integerText(1000.0 * x) + " ms";
            return withDecimals(x, 2) + " s";
        case lw::Unit::decibels:
            return withSign(x > 0.0, withDecimals(x, 1)) + " dB";
        case lw::Unit::semitones:
            // Values within 0.005 of a whole number print as whole: 2.003 gives "+2 HT", and 2.25
            // gives "+2.25 HT".
            if (std::abs(x - halfAwayFromZero(x)) < 0.005)
                return withSign(x > 0.0, integerText(x)) + " HT";
            return withSign(x > 0.0, withDecimals(x, 2)) + " HT";
        case lw::Unit::octaves:
            return withSign(x > 0.0, integerText(x)) + " Okt";
        case lw::Unit::volts:
            return withSign(x > 0.0, withDecimals(x, 2)) + " V";
        case lw::Unit::choice:
            if (spec.choices.empty())
                return {};
            // choiceIndex rounds and clamps the value, so any float names an existing entry.
            return juce::String::fromUTF8(spec.choices[static_cast<size_t>(choiceIndex(x, static_cast<int>(spec.choices.size())))].c_str());
        case lw::Unit::integer:
            return integerText(x);
        case lw::Unit::bpm:
            return withDecimals(x, 1) + " BPM";
        case lw::Unit::ratio:
            return withDecimals(x, 1) + ":1";
        case lw::Unit::divider:
            // Below 10 one decimal, as in "÷2.0"; from 10 up six significant digits without
            // trailing zeros, as in "÷16".
            return divideSign() + (x < 10.0 ? withDecimals(x, 1) : generalText(x));
        case lw::Unit::gain:
        {
            if (x < 0.0005)
                return minusInfinity() + " dB";
            const double d = 20.0 * std::log10(std::max(x, 1e-6));
            // A gain of 1 gives d 0 and "+0.0 dB"; 0.5 gives "-6.0 dB".
            return withSign(d + 0.04 > 0.0, withDecimals(d, 1)) + " dB";
        }
        case lw::Unit::pan:
            // Compared as doubles: 0.02f lies just below 0.02 and is still the centre.
            if (std::abs(x) < 0.02)
                return "Mitte";
            // -0.3 gives "L 30", and 0.3 gives "R 30".
            return juce::String(x < 0.0 ? "L " : "R ") + integerText(100.0 * std::abs(x));
        case lw::Unit::waveform:
            return waveformText(x);
        case lw::Unit::cents:
            // The sign follows the rounded value, so 0.4 prints "0 ct" rather than "+0 ct".
            return withSign(halfAwayFromZero(x) > 0.0, integerText(x)) + " ct";
        case lw::Unit::number:
        default:
            // Plain numbers always show two decimals.
            return withDecimals(x, 2);
    }
}

std::optional<float> valueFromText(const lw::ParamSpec& spec, const juce::String& text, float shownValue)
{
    const auto value = readUnit(spec, text.trim(), shownValue);
    // Text no unit reader accepts, or one that yields NaN or infinity, gives no value.
    if (! value || ! std::isfinite(*value))
        return std::nullopt;
    // Not std::clamp: a parameter whose range is empty (a choice without names) must not break it.
    return static_cast<float>(std::min(std::max(*value, static_cast<double>(spec.min)), static_cast<double>(spec.max)));
}
