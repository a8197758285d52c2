#pragma once

// π in the precision a block computes in. When to use: every angle, instead of
// spelling out its digits.

namespace lw
{
template <typename T>
constexpr T piOf = static_cast<T>(3.14159265358979323846L);
} // namespace lw
