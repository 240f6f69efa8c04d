/*
 * Shows a knob's value in a bubble that sizes itself to the text. showText settles a running fade
 * and places the bubble, then fadeIn or fadeOut animates its alpha. Both cancel a pending timer,
 * whose callback is the slow fade-out.
 */
#include "KestrelBubbleKnob.h"

namespace kestrel
{
KestrelKnob::KestrelBubbleKnob::KestrelBubbleKnob (KestrelKnob& knob, float alpha)
    : owner (knob)
    , font (knob.getLookAndFeel().getSliderPopupFont (knob))
    , targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setInterceptsMouseClicks (false, false);
}

void KestrelKnob::KestrelBubbleKnob::showText (const juce::String& newText)
{
    // Jumps a running fade to its end. Left alone, it would put the bubble back in its old place
    // when it finished, and a fade-out would keep alpha above 0 and make fadeIn return early.
    animator.cancelAnimation (this, true);
    text = newText;

    // the knob's bounds in the coordinates this bubble is placed in (its parent's, usually the same)
    auto knob = owner.getBounds();
    if (auto* parent = getParentComponent())
        knob = parent->getLocalArea (owner.getParentComponent(), knob);

    const auto w = (int) std::ceil (font.getStringWidthFloat (text));
    // Leaves about 10 pixels on either side of the text: with w 31 and a knob 40 wide at x 100, x
    // is 100 + (40 - 31 - 20) / 2 = 95, the half being dropped, and the width is 52.
    setBounds (knob.getX() + (knob.getWidth() - w - 20) / 2, knob.getBottom() + 5, w + 21,
        3 + (int) (1.6f * font.getHeight()));
    repaint();
}

void KestrelKnob::KestrelBubbleKnob::fadeIn (bool quick)
{
    stopTimer();
    if (getAlpha() != 0.0f)
        return;
    setVisible (true);
    animator.animateComponent (this, getBounds(), targetAlpha, quick ? 10 : 300, false, 1.0, 1.0);
}

void KestrelKnob::KestrelBubbleKnob::fadeOut (bool quick)
{
    stopTimer();
    if (getAlpha() > 0.0f && isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, quick ? 20 : 300, true, 1.0, 1.0);
    setVisible (false);
}

void KestrelKnob::KestrelBubbleKnob::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (body, 9.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (body, 9.0f, 1.0f);

    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void KestrelKnob::KestrelBubbleKnob::timerCallback()
{
    fadeOut (false);
    stopTimer();
}
} // namespace kestrel
