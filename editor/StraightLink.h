#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal connector from a knob to its companion, with a dot at its left end. Paint only. */
class StraightLink : public juce::Component
{
public:
    StraightLink() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StraightLink)
};
