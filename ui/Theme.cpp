/*
 * Maps each module category to its accent colour from the shared theme. The system category and
 * any value outside the listed cases fall to the label colour.
 */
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
            return theme::green;
        case lw::effects:
            return theme::orange;
        case lw::utilities:
            return theme::violet;
        case lw::system:
        default:
            return theme::label;
    }
}
