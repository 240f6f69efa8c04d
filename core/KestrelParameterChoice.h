#pragma once

#include "core/ValueChangedCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrel
{
/** A host parameter that picks one of a list of texts; the value is the item index. */
class KestrelParameterChoice : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (int index, int maximumLength)>;
    using ParseFunction = std::function<int (const juce::String& text)>; // -1 when nothing matches

    /** The ID is the name without spaces. Items are matched exactly (letter case included);
        a text that matches none selects the first item. */
    KestrelParameterChoice (const juce::ParameterID& nameAndVersion, float normalisedDefault,
        ValueChangedCallback callback, juce::StringArray choices);
    ~KestrelParameterChoice() override;

    float getValue() const override;
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return automatable; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The selected item. Any thread. */
    int getIndex() const noexcept { return juce::roundToInt (value.load (std::memory_order_acquire)); }

    /** The present index becomes the default (the processor adopts its initial preset). */
    void adoptCurrentValueAsDefault() noexcept { defaultValue.store ((float) getIndex()); }

    const juce::StringArray choices;

private:
    float snappedFromNormalised (float normalisedValue) const noexcept;

    juce::NormalisableRange<float> range;
    std::atomic<float> value{ 0.0f };
    std::atomic<float> defaultValue{ 0.0f };
    TextFunction textFromIndex;
    ParseFunction indexFromText;
    ValueChangedCallback valueChangedCallback;
    bool automatable = true;
    const juce::String callbackName; // made once: the callback may run on the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelParameterChoice)
};
} // namespace kestrel
