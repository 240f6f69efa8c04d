#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark panel laid over the spring picture with the selected model's description. The
    window shows and hides it from its information button; a click on the panel hides it and
    sends a change message, so the window can update that button. Message thread only. */
class SpringInfoWindow : public juce::Component, public juce::ChangeBroadcaster
{
public:
    SpringInfoWindow();

    /** An empty text makes the panel fully transparent, a non-empty one opaque again. */
    void setModelText (int newModelIndex, const juce::String& text);
    /** Fades the panel in over 35 ms. */
    void showAnimated();
    /** Fades the panel out over 35 ms; does nothing while it is fully transparent. */
    void hideAnimated();

    /** The model whose text is shown; -1 before the first setModelText. */
    int getModelIndex() const noexcept { return modelIndex; }
    const juce::Label& getTextLabel() const noexcept { return textLabel; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    int modelIndex = -1;
    juce::Label textLabel;
    juce::ComponentAnimator animator;
    // The label is laid out from the design size, whatever size the owner gives the panel.
    const int designWidth = 375, designHeight = 170;
    int clickCount = 0;
    int clicksToHide = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringInfoWindow)
};
