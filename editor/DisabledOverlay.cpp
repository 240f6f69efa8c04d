/*
 * Lays one dark wash at 60 % opacity (alpha 0x99) over its bounds.
 */
#include "editor/DisabledOverlay.h"

void DisabledOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99191b1c));
}
