#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelmoraAudioProcessor;

/** The plug-in's editor, at the design size of 1030 × 500. */
class VelmoraProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmoraProcessorEditor (VelmoraAudioProcessor& processor);
    ~VelmoraProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraProcessorEditor)
};
