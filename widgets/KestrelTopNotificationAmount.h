#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The small red badge with a number on the header's notifications button; nothing at 0. */
class KestrelTopNotificationAmount : public juce::Component
{
public:
    KestrelTopNotificationAmount() = default;

    void paint (juce::Graphics&) override;

    int cornerSize = 0;
    int count = 0;
    juce::Colour fillColour;
    juce::Colour textColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelTopNotificationAmount)
};
} // namespace kestrel
