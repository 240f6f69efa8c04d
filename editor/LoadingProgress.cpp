/*
 * Paints a bar whose filled width follows progress, inside a frame of fixed width.
 */
#include "editor/LoadingProgress.h"

LoadingProgress::LoadingProgress()
{
    setInterceptsMouseClicks (false, false);
}

void LoadingProgress::paint (juce::Graphics& g)
{
    if (progress >= 1.0)
        return;
    const auto inner = (double) (getWidth() - 2);
    const auto h = (float) (getHeight() - 2);
    g.setColour (juce::Colour (0xff905230));
    // Negative progress counts as 0, and 1 or more has already returned, so the fill stays within
    // the frame: at width 102, progress 0.5 fills 50 pixels.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) (inner * juce::jmax (0.0, progress)), h, 4.0f);
    g.setColour (juce::Colour (0xff88898b));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) inner, h, 4.0f, 1.0f);
}
