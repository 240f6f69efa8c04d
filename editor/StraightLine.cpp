/*
 * Draws a vertical line down the component and lends its colour and stroke to other connectors.
 */
#include "editor/StraightLine.h"

juce::Colour StraightLine::connectorColour()
{
    return juce::Colour (0xff727a81).brighter (0.16f);
}

void StraightLine::strokeConnector (juce::Graphics& g, const juce::Path& path)
{
    g.setColour (connectorColour());
    g.strokePath (path, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void StraightLine::paint (juce::Graphics& g)
{
    juce::Path p;
    // Inset by 3 at the left, top and bottom: at height 45 the line runs from y = 3 to 42.
    p.startNewSubPath (3.0f, 3.0f);
    p.lineTo (3.0f, (float) (getHeight() - 3));
    strokeConnector (g, p);
}
