#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** A rounded panel behind a group of header controls: fill, then a light line one pixel under
    the bottom edge, then the outline. Paint only; clicks go to what lies beneath. */
class KestrelTopBox : public juce::Component
{
public:
    KestrelTopBox();

    void paint (juce::Graphics&) override;

    /** The three-step panel over a w × h area; RoundedBox draws the same. */
    static void paintPanel (juce::Graphics& g, int w, int h, int corner, juce::Colour fill, juce::Colour outline,
                            juce::Colour highlight);

    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour highlightColour { 0xff1f2122 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelTopBox)
};
} // namespace kestrel
