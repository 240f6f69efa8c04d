/*
 * Runs the small text field in which a knob's value is typed. showText() places and fills it,
 * fadeIn() reveals it, and the editor's listener callbacks take over from there. Return writes to
 * the parameter and leaves the field open, while Escape and focus loss start a timer whose
 * callback hides the bubble.
 */
#include "KestrelBubbleEditValueKnob.h"
#include "KestrelLookAndFeel.h"

namespace kestrel
{
KestrelKnob::KestrelBubbleEditValueKnob::KestrelBubbleEditValueKnob (KestrelKnob& knob, float alpha)
    : owner (knob)
    , targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    // The editor font below is resolved through getLookAndFeel(), so the owner's look-and-feel has
    // to be set first.
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setWantsKeyboardFocus (true);

    // a plain 14 px font, in the typeface the look-and-feel gives it
    editor.setFont (KestrelLookAndFeel::resolvedFont (getLookAndFeel(), juce::Font (14.0f)));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff202020));
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

KestrelKnob::KestrelBubbleEditValueKnob::~KestrelBubbleEditValueKnob()
{
    editor.removeListener (this);
}

void KestrelKnob::KestrelBubbleEditValueKnob::showText (const juce::String& newText)
{
    auto knob = owner.getBounds();
    if (auto* parent = getParentComponent())
        knob = parent->getLocalArea (owner.getParentComponent(), knob);

    // Without a set editBubbleWidth the bubble is at least 50 px wide and centred: for a 40 px
    // knob at x = 100 it starts at 100 - (50 - 40) / 2 = 95.
    const auto w = owner.editBubbleWidth > 0 ? owner.editBubbleWidth : juce::jmax (knob.getWidth(), 50);
    setBounds (knob.getX() - (w - knob.getWidth()) / 2, knob.getBottom() + 5, w, 28);
    editor.setBounds (0, -2, w, 28);
    editor.setText (newText, false);
    repaint();
}

void KestrelKnob::KestrelBubbleEditValueKnob::fadeIn()
{
    stopTimer();
    // A bubble that is not fully transparent is left as it is; the call has then only cancelled a
    // pending hide.
    if (getAlpha() != 0.0f)
        return;
    setVisible (true);
    animator.animateComponent (this, getBounds(), targetAlpha, 300, false, 1.0, 1.0);
}

void KestrelKnob::KestrelBubbleEditValueKnob::fadeOut()
{
    stopTimer();
    if (getAlpha() > 0.0f && isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);
    setVisible (false);
}

void KestrelKnob::KestrelBubbleEditValueKnob::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (body, 9.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (body, 9.0f, 1.0f);
}

void KestrelKnob::KestrelBubbleEditValueKnob::timerCallback()
{
    fadeOut();
    stopTimer();
}

void KestrelKnob::KestrelBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto* parameter = owner.getParameter();
    if (parameter == nullptr)
        return;

    // one gesture around the typed value, so the host records it like a drag
    const auto value = parameter->getValueForText (editor.getText());
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();

    // Reads the value back, so the field shows the parameter's own text for what it now holds
    // instead of the raw typing; false suppresses the text-change notification.
    editor.setText (parameter->getText (parameter->getValue(), 12), false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void KestrelKnob::KestrelBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void KestrelKnob::KestrelBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (500);
}
} // namespace kestrel
