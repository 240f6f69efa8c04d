/*
 * Hands its current size and colour fields to KestrelTopBox's painter; being buffered, it needs a
 * repaint after a field changes.
 */
#include "editor/RoundedBox.h"

#include "editor/KestrelTopBox.h"

namespace kestrel
{
RoundedBox::RoundedBox()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void RoundedBox::paint (juce::Graphics& g)
{
    KestrelTopBox::paintPanel (g, getWidth(), getHeight(), cornerSize, fillColour, outlineColour, highlightColour);
}
} // namespace kestrel
