#pragma once

#include "core/ValueChangedCallback.h"
#include "dsp/RampedValue.h"
#include "dsp/Realtime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrel
{
/** How a float parameter maps its normalised value and writes and reads its text. */
enum class UnitKind : juce::int32
{
    percent = 0,        // fixed 0..1, "55%"
    bipolarPercent = 1, // fixed 0..1, "-40%" / "off" / "+40%"
    gain = 2,           // linear gain, "-12.0 dB", "-inf" at 0
    logGain = 3,        // logarithmic gain (minimum above 0), "-12.0 dB"
    frequency = 4,      // logarithmic Hz (minimum above 0), "141Hz", "1.6kHz"
    steepFrequency = 5, // fourth-power Hz, texts as frequency
    signedLinear = 6,   // linear, "+1.5"
    squareLaw = 7,      // square law, "1.5"
    pan = 8,            // fixed -100..100, "25L" / "Center" / "25R"
    width = 9,          // fixed 0..1, "mono" / "off" / "wide" / "30%"
    offset = 10,        // fixed -100..100, "-5" / "off" / "+5"
    negativeOffset = 11 // fixed -200..0, linear, texts as offset
};

struct UnitSpec
{
    UnitKind kind = UnitKind::percent;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

/** A continuous host parameter. The value is kept in real units in an atomic; a 10 ms
    linear ramp follows it for the audio code, advanced only by the audio thread. */
class KestrelParameterFloat : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (float value, float normalisedValue, int maximumLength)>;
    using ParseFunction = std::function<float (const juce::String& text)>; // returns real units

    /** Range and texts from the unit kind. The ID is the name without spaces. */
    KestrelParameterFloat (
        const juce::ParameterID& nameAndVersion, float normalisedDefault, ValueChangedCallback callback, UnitSpec unit);

    /** A range and texts of the caller's; an empty text function writes the number with the
        decimals of the range's interval, an empty parse function reads a plain number. */
    KestrelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault,
        juce::NormalisableRange<float> range, TextFunction textFromValue, ParseFunction valueFromText,
        ValueChangedCallback callback);

    ~KestrelParameterFloat() override;

    float getValue() const override;
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return metaParameter; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The value in real units. Any thread. */
    float get() const noexcept { return value.load (std::memory_order_acquire); }

    /** The present value becomes the default (the processor adopts its initial preset). */
    void adoptCurrentValueAsDefault() noexcept { defaultValue.store (get()); }

    /** Sets the ramp length and puts the ramp at the present value. Call from prepareToPlay,
        while the audio thread is not running. */
    void resetSmoothing (double sampleRate, double rampSeconds) noexcept;

    // Audio thread only: a new value restarts the ramp when the audio thread next reads it.
    float getNextSmoothedValue() noexcept KESTREL_REALTIME;
    bool isSmoothing() noexcept KESTREL_REALTIME;
    float getSmoothedValue() const noexcept { return smoothedValue.getCurrentValue(); }
    /** Multiplies both channels by the ramp, one step per sample. */
    void applySmoothedGain (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;

    /** x truncated toward zero for a text, forgiving the float error of a conversion round
        trip (53% typed, stored as 0.53f, must not read back as 52%). */
    static int truncateForText (float x) noexcept;
    /** x with a fixed number of decimals, never "-0.0". */
    static juce::String fixedText (float x, int decimals);

private:
    float snappedFromNormalised (float normalisedValue) const noexcept;
    void initialise (float normalisedDefault);

    juce::NormalisableRange<float> range;
    std::atomic<float> value{ 0.0f };
    std::atomic<float> defaultValue{ 0.0f };
    TextFunction textFromValue;
    ParseFunction valueFromText;
    ValueChangedCallback valueChangedCallback;
    bool metaParameter = false;
    RampedValue smoothedValue;
    const juce::String callbackName; // made once: the callback may run on the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelParameterFloat)
};
} // namespace kestrel
