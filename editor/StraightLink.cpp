/*
 * Draws a horizontal line in StraightLine's stroke; the end dot uses the colour strokeConnector
 * leaves set.
 */
#include "editor/StraightLink.h"

#include "editor/StraightLine.h"

void StraightLink::paint (juce::Graphics& g)
{
    juce::Path p;
    p.startNewSubPath ((float) (getWidth() - 2), 4.0f);
    p.lineTo (4.0f, 4.0f);
    StraightLine::strokeConnector (g, p);
    g.fillEllipse (2.0f, 2.0f, 4.0f, 4.0f);
}
