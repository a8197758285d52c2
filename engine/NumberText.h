#pragma once

#include <cstdint>
#include <string_view>

// Numbers read from text that may come from anywhere (patch files, host
// state): locale-free, bounded in time and memory, and defined for any input.
namespace lw
{
// The decimal number at the start of `text`: leading white space skipped, one
// sign, digits with at most one point, an optional exponent; "nan" and "inf"
// read as themselves. A magnitude beyond a double reads as infinity, one too
// small for it as zero. Text without a number reads 0; what follows is ignored.
double readLeadingDouble(std::string_view text);

// The leading whole number of `text` (white space skipped, one sign),
// saturated at the int32 range instead of wrapping; 0 when there is none.
int32_t readLeadingInt(std::string_view text);
} // namespace lw
