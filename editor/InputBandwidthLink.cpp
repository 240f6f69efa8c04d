/*
 * Strokes a two-segment path through StraightLine's shared connector style and ends it with a dot.
 */
#include "editor/InputBandwidthLink.h"

#include "editor/StraightLine.h"

void InputBandwidthLink::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path p;
    p.startNewSubPath (4.0f, h - 5.0f);
    p.lineTo (4.0f, 2.0f);
    p.lineTo (w - 2.0f, 2.0f);
    StraightLine::strokeConnector (g, p);
    // Centred on x = 4 with its top where the path starts, in the colour g still holds after
    // strokeConnector.
    g.fillEllipse (2.0f, h - 5.0f, 4.0f, 4.0f);
}
