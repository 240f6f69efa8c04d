#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The angled connector beside the input filters: up from a dot at the bottom left, then
    right along the top. Paint only. */
class InputBandwidthLink : public juce::Component
{
public:
    InputBandwidthLink() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputBandwidthLink)
};
