#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Dims the spring picture while the effect is switched off. It keeps the clicks, so the
    picture beneath cannot be used meanwhile. */
class DisabledOverlay : public juce::Component
{
public:
    DisabledOverlay() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisabledOverlay)
};
