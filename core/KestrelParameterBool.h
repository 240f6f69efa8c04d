#pragma once

#include "core/ValueChangedCallback.h"
#include "dsp/RampedValue.h"
#include "dsp/Realtime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrel
{
/** An on/off host parameter: on at 0.5 or more. A 10 ms ramp follows the value for the
    audio code (cross-fades), advanced only by the audio thread. */
class KestrelParameterBool : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (bool on, int maximumLength)>;
    using ParseFunction = std::function<bool (const juce::String& text)>;

    /** labels: the off text at index 0, the on text at index 1. The ID is the name without spaces. */
    KestrelParameterBool (const juce::ParameterID& nameAndVersion, bool defaultOn, ValueChangedCallback callback,
        const juce::StringArray& labels);
    ~KestrelParameterBool() override;

    float getValue() const override { return value.load (std::memory_order_acquire); }
    /** Keeps values between the two states (hosts may ramp), but never outside 0..1. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue.load(); }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** On at 0.5 or more: every on/off test of the program. Any thread. */
    bool get() const noexcept { return getValue() >= 0.5f; }

    /** The present value becomes the default (the processor adopts its initial preset). */
    void adoptCurrentValueAsDefault() noexcept { defaultValue.store (getValue()); }

    /** Sets the ramp length and puts the ramp at the present value. Call from prepareToPlay,
        while the audio thread is not running. */
    void resetSmoothing (double sampleRate, double rampSeconds) noexcept;

    // Audio thread only: a new value restarts the ramp when the audio thread next reads it.
    float getNextSmoothedValue() noexcept KESTREL_REALTIME;
    bool isSmoothing() noexcept KESTREL_REALTIME;
    float getSmoothedValue() const noexcept { return smoothedValue.getCurrentValue(); }

private:
    juce::NormalisableRange<float> range{ 0.0f, 1.0f, 1.0f, 1.0f };
    std::atomic<float> value{ 0.0f };
    std::atomic<float> defaultValue{ 0.0f };
    TextFunction textFromBool;
    ParseFunction boolFromText;
    ValueChangedCallback valueChangedCallback;
    RampedValue smoothedValue;
    const juce::String callbackName; // made once: the callback may run on the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelParameterBool)
};
} // namespace kestrel
