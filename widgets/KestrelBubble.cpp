/*
 * Draws a one-line text bubble that starts hidden and fully transparent, so it appears when its
 * owner chooses. A click and a direct call share one way out, fadeOut(), which hides the component
 * and broadcasts the change.
 */
#include "KestrelBubble.h"
#include "KestrelLookAndFeel.h"

namespace kestrel
{
KestrelBubble::KestrelBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
}

void KestrelBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void KestrelBubble::fadeOut()
{
    if (getAlpha() == 0.0f)
        return;

    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);
    // The isShowing() test has to come before this call: a component that is already hidden would
    // fail it and no fade would run.
    setVisible (false);
    sendChangeMessage();
}

void KestrelBubble::mouseDown (const juce::MouseEvent&)
{
    fadeOut();
}

void KestrelBubble::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);

    // the default font, in the typeface the look-and-feel resolves it to
    g.setFont (KestrelLookAndFeel::resolvedFont (getLookAndFeel(), font));
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}
} // namespace kestrel
