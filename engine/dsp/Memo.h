#pragma once

// The last result of a set-up computation and the arguments it came from.
// When to use: per-sub-block set-up through library calls (exp, pow, log) from
// knob values and the sample rate, which rarely change: unchanged arguments
// give the stored result, the very value the computation would give.

#include <array>
#include <cstddef>
#include <cstring>

namespace lw
{
template <std::size_t argumentCount, typename Value = float>
class Memo
{
public:
    // compute() must depend on nothing but `arguments`. They are compared bit
    // for bit, so -0 and +0 count as different and a NaN as itself.
    template <typename Compute>
    Value operator()(const std::array<float, argumentCount>& arguments, Compute compute)
    {
        if (! known || std::memcmp(arguments.data(), last.data(), sizeof last) != 0)
        {
            known = true;
            last = arguments;
            value = compute();
        }
        return value;
    }

private:
    std::array<float, argumentCount> last {};
    Value value {};
    bool known = false;
};
} // namespace lw
