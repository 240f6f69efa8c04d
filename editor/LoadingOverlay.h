#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** Covers the whole window while the shared images are re-rendered: a pale veil, the label
    with dots that count up every tick, and a dashed frame. It keeps the clicks meanwhile.
    Its owner shows it and starts the timer (350 ms), and stops and hides it again. */
class LoadingOverlay : public juce::Component, public juce::Timer
{
public:
    LoadingOverlay();

    void paint (juce::Graphics&) override;
    /** One more dot, and none after three. */
    void timerCallback() override;

    static constexpr int tickMs = 350;

    juce::String dots;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};
} // namespace kestrel
