/*
 * Turns host values between 0 and 1 into whole item indices and back. Values set by the host or
 * given as a default pass through clampNormalised, the range and its snap before they are stored,
 * so the stored value is always an index as a float. Readers convert that index back to 0..1, and
 * the text functions look it up in the list.
 */
#include "core/KestrelParameterChoice.h"

#include <cmath>

namespace kestrel
{
namespace
{
juce::NormalisableRange<float> indexRange (int numChoices)
{
    // a list of one item still gets a non-empty range, but its only index is 0
    const auto lastIndex = (float) juce::jmax (0, numChoices - 1);
    // With 4 items the end is 3: a host value of 0.4 becomes 1.2, snaps to index 1, and getValue
    // then reports 1/3, not 0.4.
    return { 0.0f, juce::jmax (1.0f, lastIndex),
        [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
        [] (float, float end, float x) { return juce::jlimit (0.0f, 1.0f, x / end); },
        [lastIndex] (float, float, float x) { return (float) juce::roundToInt (juce::jlimit (0.0f, lastIndex, x)); } };
}

float clampNormalised (float v) noexcept
{
    return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
}
} // namespace

// choices is declared before range, so it is already filled from items when indexRange asks for
// its size.
KestrelParameterChoice::KestrelParameterChoice (const juce::ParameterID& nameAndVersion, float normalisedDefault,
    ValueChangedCallback callback, juce::StringArray items)
    : RangedAudioParameter ({ nameAndVersion.getParamID().removeCharacters (" "), nameAndVersion.getVersionHint() },
        nameAndVersion.getParamID())
    , choices (std::move (items))
    , range (indexRange (choices.size()))
    , textFromIndex ([this] (int index, int) { return choices[index]; })
    , indexFromText ([this] (const juce::String& text) { return choices.indexOf (text); })
    , valueChangedCallback (std::move (callback))
    , callbackName (getName (50))
{
    // Stored directly, not through setValue, so construction does not run the callback.
    const auto v = snappedFromNormalised (normalisedDefault);
    value.store (v);
    defaultValue.store (v);
}

KestrelParameterChoice::~KestrelParameterChoice() = default;

float KestrelParameterChoice::snappedFromNormalised (float normalisedValue) const noexcept
{
    return range.snapToLegalValue (range.convertFrom0to1 (clampNormalised (normalisedValue)));
}

float KestrelParameterChoice::getValue() const
{
    return range.convertTo0to1 (range.snapToLegalValue (value.load (std::memory_order_acquire)));
}

void KestrelParameterChoice::setValue (float newNormalisedValue)
{
    if (std::isnan (newNormalisedValue))
        return; // a broken host value keeps the last good one
    // Stored before the callback runs, which gets the snapped value and not the host's raw one.
    value.store (snappedFromNormalised (newNormalisedValue), std::memory_order_release);
    if (valueChangedCallback)
        valueChangedCallback (callbackName, getValue());
}

float KestrelParameterChoice::getDefaultValue() const
{
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue.load()));
}

juce::String KestrelParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    return textFromIndex ((int) snappedFromNormalised (normalisedValue), maximumLength);
}

float KestrelParameterChoice::getValueForText (const juce::String& text) const
{
    // No match gives -1, which the snap lifts to 0.
    return range.convertTo0to1 (range.snapToLegalValue ((float) indexFromText (text)));
}
} // namespace kestrel
