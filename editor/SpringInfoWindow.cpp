/*
 * Shows a model's description on a panel that a click dismisses. setModelText sets text and
 * opacity together, so an empty description leaves a panel that hideAnimated has nothing to fade
 * from. A hiding click ends with a change message, which is how the owner learns of it.
 */
#include "editor/SpringInfoWindow.h"

SpringInfoWindow::SpringInfoWindow()
{
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SpringInfoWindow::setModelText (int newModelIndex, const juce::String& text)
{
    modelIndex = newModelIndex;
    textLabel.setText (text, juce::dontSendNotification);
    const auto alpha = text.isEmpty() ? 0.0f : 1.0f;
    if (getAlpha() != alpha)
        setAlpha (alpha);
}

void SpringInfoWindow::showAnimated()
{
    resized();
    animator.fadeIn (this, 35);
    // Starts the count afresh, so one click hides the panel each time it is shown.
    clickCount = 0;
    clicksToHide = 1;
}

void SpringInfoWindow::hideAnimated()
{
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, 35);
}

void SpringInfoWindow::mouseDown (const juce::MouseEvent&)
{
    if (++clickCount >= clicksToHide)
    {
        hideAnimated();
        sendChangeMessage();
    }
}

void SpringInfoWindow::resized()
{
    addAndMakeVisible (textLabel);
    if (textLabel.getJustificationType() != juce::Justification (juce::Justification::centred))
        textLabel.setJustificationType (juce::Justification::centred);
    // The label is 375 - 16 = 359 wide and 170 - 20 = 150 high, so it ends at y = 165.
    textLabel.setBounds (8, 15, designWidth - 16, designHeight - 20);
    textLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    textLabel.setInterceptsMouseClicks (false, false); // clicks reach the panel
    textLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
}

void SpringInfoWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xed131414));
}
