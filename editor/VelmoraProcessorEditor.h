#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VelmoraAudioProcessor;
class VelmoraPluginWindow;

/** The host's window onto one processor: it holds the main window at its design size of
    1030 × 500 and scales it as a whole, between half and double size at a fixed aspect
    ratio. The scale is the processor's windowSize; the editor saves it 1.5 s after it opens
    or first resizes, and a double-click on the resize corner returns to the design size.
    Message thread only. */
class VelmoraProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int designWidth = 1030;
    static constexpr int designHeight = 500;
    static constexpr int savePeriodMs = 1500;
    static constexpr int resetPeriodMs = 100;

    explicit VelmoraProcessorEditor (VelmoraAudioProcessor& processor);
    ~VelmoraProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Writes the window size to the product settings file; only that key, so options that
        another instance changed meanwhile stay as they are. */
    bool saveWindowSize();

    std::unique_ptr<VelmoraPluginWindow> window;
    VelmoraAudioProcessor* processor = nullptr;

private:
    void applyScale();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraProcessorEditor)
};
