/*
 * Turns a note-value name such as "1/8T" into its length in quarter notes: numerator times four
 * over denominator, scaled by two thirds for a trailing T or by 1.5 for a trailing dot. Null,
 * empty or slashless text gives one quarter note.
 */
#include "engine/dsp/NoteValues.h"

#include "engine/NumberText.h"

#include <algorithm>
#include <cstring>

namespace lw
{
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
    const double numerator = readLeadingDouble(std::string_view(text, static_cast<size_t>(slash - text)));
    const double denominator = readLeadingDouble(std::string_view(slash + 1, static_cast<size_t>(end - slash - 1)));
    // A denominator below 1, such as 0, counts as 1, so nothing divides by zero; "3/8" gives 3 * 4
    // / 8 = 1.5.
    double beats = numerator * 4.0 / std::max(denominator, 1.0);
    // Only the final character marks a triplet or dot, so "1/8T" gives 0.5 * 2/3 ≈ 0.333.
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
