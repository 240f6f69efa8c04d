#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text label of the main window that may run an action when clicked. A clickable label
    takes the mouse only over its text, so two neighbouring value labels whose boxes overlap
    each answer for their own word. Never editable. Message thread only. */
class KestrelLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~KestrelLabel() override;

    /** Run on a click; empty by default (the label then takes no part in the mouse). */
    std::function<void()> onClick;

    /** The horizontal span of the text as it is drawn, in the label's coordinates. */
    juce::Range<float> getTextSpan();

    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelLabel)
};
