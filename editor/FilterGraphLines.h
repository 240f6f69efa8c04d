#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The grid behind the equaliser curve: dB lines above and below the 0 dB line and
    vertical lines at fixed frequencies from 30 Hz to 10 kHz. Message thread only. */
class FilterGraphLines : public juce::Component
{
public:
    FilterGraphLines() = default;

    void paint (juce::Graphics&) override;

    /** x of the lines at 30 … 100, 200 … 1k, 2k … 10k Hz on the curve's axis. */
    std::array<int, 26> gridX {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphLines)
};
