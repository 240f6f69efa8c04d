/*
 * Paints a count centred on a rounded rectangle, and leaves the component blank while the count is
 * zero or negative.
 */
#include "KestrelTopNotificationAmount.h"
#include "KestrelLookAndFeel.h"

namespace kestrel
{
void KestrelTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;
    const auto w = getWidth(), h = getHeight();
    g.setColour (fillColour);
    // The one-pixel inset could make a tiny component's size negative, so it is clamped at zero.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), (float) cornerSize);
    g.setColour (textColour);
    g.setFont (KestrelLookAndFeel::resolvedFont (getLookAndFeel(), juce::Font (12.0f)));
    g.drawText (juce::String (count), juce::Rectangle<int> (2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0)),
                juce::Justification::centred, true);
}
} // namespace kestrel
