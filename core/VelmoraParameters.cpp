/*
 * Builds the plug-in's host parameters and defines the text shown and parsed for those whose
 * display needs its own rule. The helpers at the top come in pairs, one turning a value into text
 * and one turning typed text back, so a change to one needs the matching change in the other. The
 * build step creates each parameter through a few small factories, hands it to the processor and
 * stores its typed pointer. Last, it fills the table from those pointers, in an order that differs
 * from the host's.
 */
#include "core/VelmoraParameters.h"

#include <cmath>

using kestrel::KestrelParameterBool;
using kestrel::KestrelParameterChoice;
using kestrel::KestrelParameterFloat;
using kestrel::UnitKind;

namespace
{
// The number is read up to the first character that can't belong to it, so a trailing unit such as
// "ms" or "%" is ignored. Text that doesn't start with a number gives 0.
float leadingNumber (const juce::String& text)
{
    return (float) text.getDoubleValue();
}

juce::String stereoWidthText (float, float v, int)
{
    const auto k = KestrelParameterFloat::truncateForText (100.0f * v);
    return k == 0 ? "mono" : k == 50 ? "off" : k == 100 ? "wide" : juce::String (k) + "%";
}

float stereoWidthFromText (const juce::String& text)
{
    const auto t = text.toLowerCase();
    // The words need their own cases because they hold no number and would otherwise all read as
    // 0. Other text is taken as a percentage, so "75%" gives 0.75.
    return t == "mono" ? 0.0f : t == "off" ? 0.5f : t == "wide" ? 1.0f : leadingNumber (text) / 100.0f;
}

juce::String irPitchText (float, float v, int)
{
    // Two straight lines meet at 1.00x in the middle: v = 0 gives 8.00x, 0.25 gives 4.50x, 0.5
    // gives 1.00x and 1 gives 0.50x. The factor falls as v rises.
    const auto factor = v > 0.5f ? 1.5f - v : 8.0f - 14.0f * v;
    return juce::String (factor, 2) + "x";
}

float irPitchFromText (const juce::String& text)
{
    const auto n = leadingNumber (text);
    // Inverse of the two lines above, where 0.071428575 is 1/14: "4.5x" gives 0.5 - 3.5/14 = 0.25,
    // and "0.75x" gives 0.75.
    return n > 1.0f ? 0.5f - (n - 1.0f) * 0.071428575f : 1.5f - n;
}

// Interpolates between the logarithms of the ends, so equal steps multiply Q by equal ratios and
// the middle position is 1.0, not 1.25. The way back returns 0 for zero or negative input, which
// has no usable logarithm.
juce::NormalisableRange<float> midQRange()
{
    return { 0.5f, 2.0f,
        [] (float s, float e, float v) { return std::exp (std::log (s) + (std::log (e) - std::log (s)) * v); },
        [] (float s, float e, float x)
        { return x <= 0.0f ? 0.0f : (std::log (x) - std::log (s)) / (std::log (e) - std::log (s)); } };
}

juce::NormalisableRange<float> identityRange()
{
    const auto same = [] (float, float, float x) { return x; };
    return { 0.0f, 1.0f, same, same };
}
} // namespace

juce::StringArray VelmoraParameters::makeSpringTypeChoices (const juce::StringArray& modelNames)
{
    auto items = modelNames;
    // With 28 names, items 28 to 30 become "off", and the first of them has the index that equals
    // the model count. A list that already has 31 or more names gets no "off" item.
    while (items.size() < springTypeItems)
        items.add ("off");
    return items;
}

void VelmoraParameters::build (juce::AudioProcessor& processor, const juce::StringArray& springTypeChoices,
    const kestrel::ValueChangedCallback& callback)
{
    jassert (input == nullptr); // once per processor

    // Host order. Each goes to the processor right away: it owns them from then on.
    const auto add = [&processor] (auto* parameter, auto*& slot)
    {
        // The order of these calls is the order the host sees, so moving a line below changes
        // parameter indices.
        processor.addParameter (parameter);
        slot = parameter;
    };
    const auto unit = [&] (const char* name, float normalisedDefault, UnitKind kind, float minimum, float maximum) {
        return new KestrelParameterFloat ({ name, 1 }, normalisedDefault, callback, { kind, minimum, maximum });
    };
    const auto own = [&] (const char* name, float normalisedDefault, juce::NormalisableRange<float> range,
                         KestrelParameterFloat::TextFunction text, KestrelParameterFloat::ParseFunction parse)
    {
        return new KestrelParameterFloat (
            { name, 1 }, normalisedDefault, std::move (range), std::move (text), std::move (parse), callback);
    };
    const auto onOff = [&] (const char* name, bool defaultOn, const char* offLabel = "off", const char* onLabel = "on")
    {
        return new KestrelParameterBool ({ name, 1 }, defaultOn, callback, { offLabel, onLabel });
    };

    add (unit ("Input", 0.5f, UnitKind::gain, 0.0f, 4.0f), input);
    add (unit ("Drive", 0.0f, UnitKind::percent, 0.0f, 1.0f), drive);
    add (unit ("Input LP", 1.0f, UnitKind::frequency, 1000.0f, 20000.0f), inputLowPass);
    add (unit ("Input HP", 0.0f, UnitKind::frequency, 10.0f, 500.0f), inputHighPass);
    add (new KestrelParameterChoice ({ "Spring Type", 1 }, 0.0f, callback, springTypeChoices), springType);
    add (onOff ("Decay", true, "Short", "Long"), decay);
    add (onOff ("Phase Invert", false), phaseInvert);
    add (onOff ("HQ", false), hq);
    add (unit ("Noise", 0.1f, UnitKind::percent, 0.0f, 1.0f), noise);
    add (onOff ("Noise Envelope", false), noiseEnvelope);
    add (own ("Stereo Width", 0.5f, { 0.0f, 1.0f }, stereoWidthText, stereoWidthFromText), stereoWidth);
    add (own (
             "Pre-Delay", 0.0f, { 0.0f, 1.0f },
             [] (float, float v, int)
             { return juce::String (KestrelParameterFloat::truncateForText (200.0f * v)) + "ms"; },
             [] (const juce::String& t) { return leadingNumber (t) / 200.0f; }),
        preDelay);
    add (unit ("Emphasis", 0.0f, UnitKind::gain, 1.0f, 4.0f), emphasis);
    add (unit ("Compress", 0.0f, UnitKind::percent, 0.0f, 1.0f), compress);
    add (unit ("Bass Gain", 0.5f, UnitKind::logGain, 0.1f, 10.0f), bassGain);
    add (unit ("Bass Frequency", 0.5f, UnitKind::frequency, 20.0f, 1000.0f), bassFrequency);
    add (unit ("Mid Gain", 0.5f, UnitKind::logGain, 0.1f, 10.0f), midGain);
    add (unit ("Mid Frequency", 0.5f, UnitKind::frequency, 500.0f, 5000.0f), midFrequency);
    // Unlike the other custom texts, this one shows the real Q (first argument) and not the 0 to 1
    // position, and its parser returns the typed Q itself.
    add (own (
             "Mid Q", 0.5f, midQRange(), [] (float x, float, int) { return KestrelParameterFloat::fixedText (x, 1); },
             leadingNumber),
        midQ);
    add (unit ("Treble Gain", 0.5f, UnitKind::logGain, 0.1f, 10.0f), trebleGain);
    add (unit ("Treble Frequency", 0.5f, UnitKind::frequency, 1000.0f, 20000.0f), trebleFrequency);
    add (onOff ("EQ Mode", true), eqMode);
    add (onOff ("EQ Enable", true), eqEnable);
    add (onOff ("Soft Clip", false), softClip);
    add (unit ("Wet", 0.5f, UnitKind::gain, 0.0f, 4.0f), wet);
    add (unit ("Dry", 0.5f, UnitKind::gain, 0.0f, 4.0f), dry);
    add (onOff ("Bypass", true), bypass);
    add (own ("IR Pitch", 0.5f, identityRange(), irPitchText, irPitchFromText), irPitch);
    add (unit ("IR Start", 0.0f, UnitKind::percent, 0.0f, 1.0f), irStart);
    add (unit ("IR End", 1.0f, UnitKind::percent, 0.0f, 1.0f), irEnd);
    add (unit ("IR Fade In", 0.0f, UnitKind::percent, 0.0f, 1.0f), irFadeIn);
    add (unit ("IR Fade In Curve", 0.5f, UnitKind::percent, 0.0f, 1.0f), irFadeInCurve);
    add (unit ("IR Fade Out", 1.0f, UnitKind::percent, 0.0f, 1.0f), irFadeOut);
    add (unit ("IR Fade Out Curve", 0.5f, UnitKind::percent, 0.0f, 1.0f), irFadeOutCurve);
    add (onOff ("IR Editor Enable", true, "disabled", "enabled"), irEditorEnable);

    // Only Pre-Delay changes place: twelfth for the host, sixth here. A new parameter needs an
    // entry here and a higher count, since a missing entry would leave a null pointer at the end
    // without a compile error.
    table = { input, drive, inputLowPass, inputHighPass, springType, preDelay, decay, phaseInvert, hq, noise,
        noiseEnvelope, stereoWidth, emphasis, compress, bassGain, bassFrequency, midGain, midFrequency, midQ,
        trebleGain, trebleFrequency, eqMode, eqEnable, softClip, wet, dry, bypass, irPitch, irStart, irEnd, irFadeIn,
        irFadeInCurve, irFadeOut, irFadeOutCurve, irEditorEnable };
}
