#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The library's general rounded panel, drawn as KestrelTopBox is; its owner fades it with
    the animator. Buffered to an image, clicks go to what lies beneath. */
class RoundedBox : public juce::Component
{
public:
    RoundedBox();

    void paint (juce::Graphics&) override;

    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour highlightColour { 0xff1f2122 };
    juce::ComponentAnimator animator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedBox)
};
} // namespace kestrel
