/*
 * Paints a rounded panel from the component's own size and colour fields, through a static routine
 * that other components can call without an instance.
 */
#include "editor/KestrelTopBox.h"

namespace kestrel
{
KestrelTopBox::KestrelTopBox()
{
    setInterceptsMouseClicks (false, false);
}

void KestrelTopBox::paint (juce::Graphics& g)
{
    paintPanel (g, getWidth(), getHeight(), cornerSize, fillColour, outlineColour, highlightColour);
}

void KestrelTopBox::paintPanel (juce::Graphics& g, int w, int h, int corner, juce::Colour fill, juce::Colour outline,
                                juce::Colour highlight)
{
    const auto c = (float) corner;
    const juce::Rectangle<float> body (1.0f, 1.0f, (float) (w - 2), (float) (h - 3));
    g.setColour (fill);
    g.fillRoundedRectangle (body, c);
    // One pixel taller than the body: at h = 30 its bottom edge is at 29 and the body's at 28. The
    // outline comes last and covers the rest, leaving the light line visible below.
    g.setColour (highlight);
    g.drawRoundedRectangle ({ 1.0f, 1.0f, (float) (w - 2), (float) (h - 2) }, c, 1.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (body, c, 1.0f);
}
} // namespace kestrel
