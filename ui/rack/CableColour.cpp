/*
 * Maps any integer cable index to a fixed palette colour, so negative and large indices still land
 * inside the palette.
 */
#include "ui/rack/CableColour.h"

#include "ui/Theme.h"

#include <array>

namespace rack
{
juce::Colour cableColour(int index)
{
    static const std::array<juce::Colour, cableColourCount> palette { theme::amber, theme::orange, theme::blue, theme::pink,
                                                                      theme::green, theme::violet, theme::red };
    const int size = static_cast<int>(palette.size());
    // A C++ remainder of a negative index is negative, so adding size and taking the remainder
    // again turns -1 into size - 1.
    return palette[static_cast<size_t>(((index % size) + size) % size)];
}
} // namespace rack
