/*
 * Implements an on/off host parameter that stores the raw normalised value in an atomic and turns
 * it into on or off at 0.5 only where a state is needed. setValue publishes a new value and then
 * calls the callback on the caller's thread. The audio thread picks the value up by itself, as the
 * smoothing methods load it again on each call.
 */
#include "core/KestrelParameterBool.h"

#include <cmath>

namespace kestrel
{
KestrelParameterBool::KestrelParameterBool (const juce::ParameterID& nameAndVersion, bool defaultOn,
    ValueChangedCallback callback, const juce::StringArray& labels)
    : RangedAudioParameter ({ nameAndVersion.getParamID().removeCharacters (" "), nameAndVersion.getVersionHint() },
        nameAndVersion.getParamID())
    , valueChangedCallback (std::move (callback))
    , callbackName (getName (50))
{
    const auto v = defaultOn ? 1.0f : 0.0f;
    value.store (v);
    defaultValue.store (v);

    const auto offLabel = labels[0], onLabel = labels[1];
    // The labels are captured by copy because the function outlives the constructor's arguments.
    textFromBool = [offLabel, onLabel] (bool on, int) { return on ? onLabel : offLabel; };

    juce::StringArray onWords, offWords;
    for (auto* w : { "on", "yes", "true", "enable", "enabled" })
        onWords.add (juce::translate (w).toLowerCase());
    onWords.add (onLabel.toLowerCase());
    for (auto* w : { "off", "no", "false", "disable", "disabled" })
        offWords.add (juce::translate (w).toLowerCase());
    offWords.add (offLabel.toLowerCase());

    // Words are tried before numbers, the on words first, so a label in both lists means on. Other
    // text goes by its leading integer: "2" is on, while "0" and "abc" are off.
    boolFromText = [onWords, offWords] (const juce::String& text)
    {
        const auto t = text.toLowerCase();
        if (onWords.contains (t))
            return true;
        if (offWords.contains (t))
            return false;
        return t.getIntValue() != 0;
    };
}

KestrelParameterBool::~KestrelParameterBool() = default;

void KestrelParameterBool::setValue (float newValue)
{
    if (std::isnan (newValue))
        return; // a broken host value keeps the last good one
    // Stored before the callback runs, so a callback that reads the parameter sees the new value.
    // A host value of 1.2 becomes 1, while 0.3 stays 0.3 and counts as off.
    value.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_release);
    if (valueChangedCallback)
        valueChangedCallback (callbackName, getValue());
}

juce::String KestrelParameterBool::getText (float normalisedValue, int maximumLength) const
{
    return textFromBool (normalisedValue >= 0.5f, maximumLength);
}

float KestrelParameterBool::getValueForText (const juce::String& text) const
{
    return boolFromText (text) ? 1.0f : 0.0f;
}

//==============================================================================
void KestrelParameterBool::resetSmoothing (double sampleRate, double rampSeconds) noexcept
{
    smoothedValue.setTarget (getValue());
    smoothedValue.reset (sampleRate, rampSeconds);
}

float KestrelParameterBool::getNextSmoothedValue() noexcept
{
    // The ramp aims at the raw value, not the on/off state: a stored 0.3 is approached as 0.3.
    smoothedValue.setTarget (value.load (std::memory_order_acquire));
    return smoothedValue.getNextValue();
}

bool KestrelParameterBool::isSmoothing() noexcept
{
    // Updates the target before asking, so a change made since the last sample is already taken
    // into account.
    smoothedValue.setTarget (value.load (std::memory_order_acquire));
    return smoothedValue.isSmoothing();
}
} // namespace kestrel
