#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frequency labels under the equaliser's 0 dB line, greyed with the curve.
    Message thread only. */
class FilterGraphNumbers : public juce::Component
{
public:
    FilterGraphNumbers() = default;

    void setActive (bool shouldBeActive);
    void paint (juce::Graphics&) override;

    bool active = true;
    const juce::Colour activeColour = juce::Colour (0xff515358).brighter (0.7f);
    const juce::Colour inactiveColour = juce::Colour (0xff515358).brighter (0.2f);
    juce::Colour colour = activeColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphNumbers)
};
