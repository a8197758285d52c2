/*
 * Turns a note division such as "1/4" into a length in quarter-note beats. A trailing "T" makes it
 * a triplet and a trailing "." makes it dotted. Null, empty or slash-less text gives one beat.
 */
#include "engine/ModuleSpec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace lw
{
namespace
{
// Leading decimal number of [begin, end): white space skipped, the rest ignored,
// 0 when there is none. Locale-independent and allocation-free.
double readLeadingNumber(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r' || *begin == '\f' || *begin == '\v'))
        ++begin;
    double sign = 1.0;
    if (begin < end && (*begin == '+' || *begin == '-'))
    {
        sign = *begin == '-' ? -1.0 : 1.0;
        ++begin;
    }
    const bool startsWithDigit = begin < end && (std::isdigit(static_cast<unsigned char>(*begin)) != 0);
    // A leading point counts only when a digit follows it, so ".5" is read and "." alone gives 0.
    const bool startsWithPoint = begin + 1 < end && *begin == '.' && std::isdigit(static_cast<unsigned char>(begin[1])) != 0;
    if (! startsWithDigit && ! startsWithPoint)
        return 0.0;
    double value = 0.0;
    // The sign has already been taken off above. A value out of range yields an error, and the
    // number then reads as 0.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0.0;
    return sign * value;
}
} // namespace

double parseDivision(const char* text)
{
    if (text == nullptr)
        return 1.0;
    const size_t length = std::strlen(text);
    if (length == 0)
        return 1.0;
    const char* end = text + length;
    const char* slash = std::find(text, end, '/');
    if (slash == end)
        return 1.0;
    const double numerator = readLeadingNumber(text, slash);
    const double denominator = readLeadingNumber(slash + 1, end);
    // A denominator below 1, including 0, counts as 1, so "1/0" gives 4 beats. "3/8." gives 3 * 4
    // / 8 * 1.5 = 2.25.
    double beats = numerator * 4.0 / std::max(denominator, 1.0);
    // The last character of the whole text decides the kind. In "1/8T" the denominator reads as 8
    // and the T is ignored there, giving 0.5 * 2 / 3, about 0.333 beats.
    const char last = end[-1];
    if (last == 'T')
        beats *= 2.0 / 3.0;
    else if (last == '.')
        beats *= 1.5;
    return beats;
}

double parseDivision(const std::string& text)
{
    return parseDivision(text.c_str());
}
} // namespace lw
