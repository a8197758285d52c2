/*
 * Reads a number from the start of a text and ignores what follows. Both readers skip leading
 * whitespace and take one sign, applied at the end; readLeadingDouble also accepts nan and inf and
 * passes digits, one point and an optional exponent to std::from_chars, while readLeadingInt
 * saturates to the int32 range.
 */
#include "engine/NumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace lw
{
namespace
{
// Far beyond any double's exponent, and small enough to add digit counts to.
constexpr int64_t exponentCap = 1000000000;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII A to Z are folded, so lowerWord must be lowercase; a prefix match counts, so
// "infinity" matches "inf".
bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() < lowerWord.size())
        return false;
    for (size_t i = 0; i < lowerWord.size(); ++i)
    {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != lowerWord[i])
            return false;
    }
    return true;
}

size_t skipSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}
} // namespace

double readLeadingDouble(std::string_view text)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (startsWithIgnoringCase(text.substr(i), "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWithIgnoringCase(text.substr(i), "inf"))
        return negative ? -infinity : infinity;

    // The decimal power of the first significant digit, to tell an overflow
    // from an underflow when the value is out of a double's range.
    const size_t start = i;
    // Zeros before the first nonzero digit are not counted: "00123.4" gives wholeDigits 3, and
    // "0.004" gives fractionZeros 2.
    int64_t wholeDigits = 0;
    int64_t fractionZeros = 0;
    bool anyDigit = false;
    bool significant = false;
    bool point = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (isDigit(c))
        {
            anyDigit = true;
            significant = significant || c != '0';
            if (! point && significant)
                ++wholeDigits;
            else if (point && ! significant)
                ++fractionZeros;
        }
        else if (c == '.' && ! point)
            point = true;
        else
            break;
    }
    // No digit at all, as in "-", "." or "e5", reads as +0.
    if (! anyDigit)
        return 0.0;

    size_t end = i;
    int64_t exponent = 0;
    // The exponent is taken only when a digit follows it, so "5e" and "5e+" read as 5.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigit(text[j]))
        {
            for (; j < text.size() && isDigit(text[j]); ++j)
                exponent = std::min(exponent * 10 + (text[j] - '0'), exponentCap);
            if (negativeExponent)
                exponent = -exponent;
            end = j;
        }
    }

    double value = 0.0;
    const auto read = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
    // Out of range, the first digit's power plus the exponent decides: "1e400" gives 1 + 400 > 0,
    // infinity, and "0.01e-400" gives -1 - 400, zero.
    if (read.ec == std::errc::result_out_of_range)
        value = (wholeDigits > 0 ? wholeDigits : -fractionZeros) + exponent > 0 ? infinity : 0.0;
    else if (read.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

int32_t readLeadingInt(std::string_view text)
{
    size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // One past int32 max, so "-2147483648" negates to exactly int32 min; saturating here also
    // keeps value * 10 within int64.
    constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (negative)
        value = -value;
    // A positive overflow clamps to int32 max: "99999999999" gives 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace lw
