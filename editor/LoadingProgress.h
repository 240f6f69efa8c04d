#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin progress bar in a rounded frame; nothing at all once progress reaches 1. Its owner
    writes progress (0 to 1) and repaints. */
class LoadingProgress : public juce::Component
{
public:
    LoadingProgress();

    void paint (juce::Graphics&) override;

    double progress = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingProgress)
};
