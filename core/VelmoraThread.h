#pragma once

#include <juce_core/juce_core.h>

class VelmoraAudioProcessor;

/** Loads the selected spring model off the audio thread: one rebuild per start, then ends. */
class VelmoraThread : public juce::Thread
{
public:
    explicit VelmoraThread (VelmoraAudioProcessor& owner);
    ~VelmoraThread() override; // stops a running rebuild, waiting up to 5 s

    void run() override;

private:
    VelmoraAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (VelmoraThread)
};
