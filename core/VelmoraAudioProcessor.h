#pragma once

#include "core/KestrelProcessor.h"
#include "core/VelmoraParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor. Mono or stereo in, mono or stereo out (1→1, 1→2, 2→2). */
class VelmoraAudioProcessor : public KestrelProcessor, public juce::MultiTimer
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void timerCallback (int timerID) override;

    /** The whole effect on one stereo block of n samples, in place; n is at most blockSize. */
    void processCore (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;

    /** The 35 parameters in member order; the framework owns the objects. */
    VelmoraParameters parameters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
