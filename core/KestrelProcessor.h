#pragma once

#include "core/GlobalSettings.h"
#include "core/GuardedValue.h"
#include "dsp/FadeRamp.h"
#include "dsp/Realtime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

/** The in-house processor base: the bypass cross-fade, the lock list and preset path, the
    editor's window settings, the two internal stereo buffers, the change flag and the
    play-head copy, and the fixed answers to the host about buses, name, MIDI and programs.
    juce::AudioProcessor is a virtual base: the most derived class constructs it with its
    bus layout. */
class KestrelProcessor : public virtual juce::AudioProcessor
{
public:
    KestrelProcessor();
    ~KestrelProcessor() override;

    /** true bypasses: the processed signal fades out and the dry copy in (and back for
        false). Repeating the present state changes nothing. Audio or message thread. */
    virtual void setBypassed (bool shouldBypass) noexcept KESTREL_REALTIME;

    /** Both internal buffers become 2 channels × size, reallocating only to grow. */
    void resizeInternalBuffers (int size);

    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Mono in to mono or stereo out, stereo in to stereo out; nothing else. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The cross-fade of one block of n samples: the processed block in place against the
        first n samples of dryBuffer (which it scales). Sets bypassFadeComplete when the
        fade into bypass has ended; the block is then exactly the dry copy. */
    void applyBypassCrossFade (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;

    kestrel::FadeRamp processedFadeIn { 0.01f, 1.0f, 0.0f, 0 };
    kestrel::FadeRamp dryFadeIn { 0.01f, 1.0f, 0.0f, 0 };
    kestrel::FadeRamp processedFadeOut { 0.01f, 1.0f, 0.0f, 0 };
    kestrel::FadeRamp dryFadeOut { 0.01f, 1.0f, 0.0f, 0 };
    bool bypassed = false;
    bool bypassFadeComplete = false; // from then on blocks pass through untouched

    // The editor reads these while a host may load state from a thread of its own; each is
    // copied whole under its own small lock. Never the audio thread.
    kestrel::GuardedValue<juce::String> presetPath;
    kestrel::GuardedValue<juce::StringArray> lockedParameters; // parameter names with their spaces
    kestrel::GuardedValue<juce::String> lockedParameterText;   // the same joined with "|"

    /** Replaces the lock list and its text together, so that two threads replacing them at
        once cannot leave the list of one and the text of the other. */
    void setParameterLocks (const juce::StringArray& names, const juce::String& text);

    // Message thread (editor).
    double windowSize = 1.0; // editor scale, 0.5 to 2
    float brightness = 0.0f; // -0.5 to 0.5
    float contrast = 0.0f;   // -0.5 to 0.5

    double sampleRate = 44100.0;
    int blockSize = 256; // the announced maximum; longer host blocks are split into these
    // The odd values make the first preparation count as a change of rate and size.
    double preparedSampleRate = 22050.123;
    int preparedBlockSize = 542;

    juce::AudioBuffer<float> workBuffer; // carries a mono host block through the stereo chain
    juce::AudioBuffer<float> dryBuffer;  // the block before processing

    /** Raised by every parameter change (any thread); the audio thread exchanges it with false. */
    std::atomic<bool> parametersChanged { false };

    int editorPollInterval = 55; // milliseconds
    bool leftHandedMouse = false;
    bool darkTheme = false;
    bool accelerateGui = false;
    int blockCounter = 0; // 1 to 100, wrapping

    kestrel::GlobalSettings settings;

    juce::AudioPlayHead* playHead = nullptr; // the host's
    juce::AudioPlayHead::PositionInfo positionInfo;

private:
    std::mutex parameterLocksWriter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelProcessor)
};
