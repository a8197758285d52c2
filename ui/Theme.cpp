#include "ui/Theme.h"

juce::Colour categoryColour(lw::Category category)
{
    switch (category)
    {
        case lw::sources:
            return theme::amber;
        case lw::filters:
            return theme::blue;
        case lw::modulation:
            return theme::pink;
        case lw::sequencing:
            return juce::Colour(0xff4fd1a5u);
        case lw::effects:
            return theme::orange;
        case lw::utilities:
            return juce::Colour(0xffb18cffu);
        case lw::system:
        default:
            return juce::Colour(0xff8fd0ffu);
    }
}
