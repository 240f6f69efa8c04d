#pragma once

#include "core/KestrelParameterBool.h"
#include "core/KestrelParameterChoice.h"
#include "core/KestrelParameterFloat.h"

#include <array>

/** The plug-in's 35 host parameters. build() makes them in host order and hands each to
    the processor, which owns them; this keeps typed pointers and the member-order table. */
class VelmoraParameters
{
public:
    static constexpr int count = 35;
    static constexpr int springTypeItems = 31;

    /** The "Spring Type" items: the model names in table order, then "off" up to 31 items. */
    static juce::StringArray makeSpringTypeChoices (const juce::StringArray& modelNames);

    /** Call once, from the processor's constructor. Every parameter gets the callback. */
    void build (juce::AudioProcessor& processor, const juce::StringArray& springTypeChoices,
        const kestrel::ValueChangedCallback& callback);

    /** Member order (Pre-Delay sixth), which the state, presets and editor walk. Null before build(). */
    juce::RangedAudioParameter* operator[] (int memberIndex) const { return table[(size_t) memberIndex]; }
    const std::array<juce::RangedAudioParameter*, count>& inMemberOrder() const noexcept { return table; }

    kestrel::KestrelParameterFloat* input = nullptr;
    kestrel::KestrelParameterFloat* drive = nullptr;
    kestrel::KestrelParameterFloat* inputLowPass = nullptr;
    kestrel::KestrelParameterFloat* inputHighPass = nullptr;
    kestrel::KestrelParameterChoice* springType = nullptr;
    kestrel::KestrelParameterFloat* preDelay = nullptr;
    kestrel::KestrelParameterBool* decay = nullptr;
    kestrel::KestrelParameterBool* phaseInvert = nullptr;
    kestrel::KestrelParameterBool* hq = nullptr;
    kestrel::KestrelParameterFloat* noise = nullptr;
    kestrel::KestrelParameterBool* noiseEnvelope = nullptr;
    kestrel::KestrelParameterFloat* stereoWidth = nullptr;
    kestrel::KestrelParameterFloat* emphasis = nullptr;
    kestrel::KestrelParameterFloat* compress = nullptr;
    kestrel::KestrelParameterFloat* bassGain = nullptr;
    kestrel::KestrelParameterFloat* bassFrequency = nullptr;
    kestrel::KestrelParameterFloat* midGain = nullptr;
    kestrel::KestrelParameterFloat* midFrequency = nullptr;
    kestrel::KestrelParameterFloat* midQ = nullptr;
    kestrel::KestrelParameterFloat* trebleGain = nullptr;
    kestrel::KestrelParameterFloat* trebleFrequency = nullptr;
    kestrel::KestrelParameterBool* eqMode = nullptr;
    kestrel::KestrelParameterBool* eqEnable = nullptr;
    kestrel::KestrelParameterBool* softClip = nullptr;
    kestrel::KestrelParameterFloat* wet = nullptr;
    kestrel::KestrelParameterFloat* dry = nullptr;
    kestrel::KestrelParameterBool* bypass = nullptr;
    kestrel::KestrelParameterFloat* irPitch = nullptr;
    kestrel::KestrelParameterFloat* irStart = nullptr;
    kestrel::KestrelParameterFloat* irEnd = nullptr;
    kestrel::KestrelParameterFloat* irFadeIn = nullptr;
    kestrel::KestrelParameterFloat* irFadeInCurve = nullptr;
    kestrel::KestrelParameterFloat* irFadeOut = nullptr;
    kestrel::KestrelParameterFloat* irFadeOutCurve = nullptr;
    kestrel::KestrelParameterBool* irEditorEnable = nullptr;

private:
    std::array<juce::RangedAudioParameter*, count> table{};
};
