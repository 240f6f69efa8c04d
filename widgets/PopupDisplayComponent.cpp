/*
 * Sizes, places and paints a knob's value bubble; new text moves it again, and the first timer
 * tick has the knob delete it.
 */
#include "PopupDisplayComponent.h"

namespace kestrel
{
KestrelKnob::PopupDisplayComponent::PopupDisplayComponent (KestrelKnob& knob, float initialOpacity)
    : owner (knob)
    , font (knob.getLookAndFeel().getSliderPopupFont (knob))
    , opacity (initialOpacity)
{
    setAlwaysOnTop (true);
    setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (owner));
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (opacity);
}

void KestrelKnob::PopupDisplayComponent::setText (const juce::String& newText)
{
    text = newText;
    // The text must be stored first, because this call asks getContentSize() for the bubble's size
    // and fits it beside the knob.
    BubbleComponent::setPosition (&owner, owner.popupDistance, owner.popupArrowSize);
    repaint();
}

void KestrelKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // Leaves 9 pixels each side of the centred text: 40 pixels of text give a width of 58.
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void KestrelKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    // Passing true lets the lookup fall back to the knob's parents.
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

void KestrelKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    owner.deleteValuePopup(); // deletes this; nothing may touch a member afterwards
}
} // namespace kestrel
