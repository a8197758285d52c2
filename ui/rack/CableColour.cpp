#include "ui/rack/CableColour.h"

#include "ui/Theme.h"

#include <array>

namespace rack
{
juce::Colour cableColour(int index)
{
    static const std::array<juce::Colour, 7> palette { theme::amber,
                                                       theme::orange,
                                                       theme::blue,
                                                       theme::pink,
                                                       juce::Colour(0xff4fd1a5u),
                                                       juce::Colour(0xffb18cffu),
                                                       juce::Colour(0xffff5a5au) };
    const int size = static_cast<int>(palette.size());
    return palette[static_cast<size_t>(((index % size) + size) % size)];
}
} // namespace rack
