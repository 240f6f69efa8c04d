/*
 * Maps host values to real units such as gain, Hz or percent, and writes and reads their texts.
 * unitFor picks a range, a text function and a parse function that belong together; the
 * constructors store them, or a caller's own, and then call initialise. After that, setValue snaps
 * and stores the real value in an atomic and runs the callback, while the smoothing methods hand
 * that atomic to the ramp as its target. resetSmoothing has to come before the ramp is used for
 * audio.
 */
#include "core/KestrelParameterFloat.h"

#include <cmath>

namespace kestrel
{
namespace
{
using Range = juce::NormalisableRange<float>;

// The three parts must agree: text gets the real value that range produces, and parse must return
// the same unit.
struct Unit
{
    Range range;
    KestrelParameterFloat::TextFunction text;
    KestrelParameterFloat::ParseFunction parse;
};

// NaN never reaches a range: it would pass every clamp.
float clampNormalised (float v) noexcept
{
    return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
}

float leadingNumber (const juce::String& text)
{
    // Reads the number at the start and ignores what follows, so "-12.0 dB" gives -12. A text with
    // no number gives 0, which is how words such as "off" and "Center" find their value.
    return (float) text.getDoubleValue();
}

Range logarithmic (float s, float e)
{
    // Equal steps of v multiply the value by equal factors: from 20 to 20000, v = 0.5 gives about
    // 632. Both ends must be above 0, as their logarithms are taken; the inverse returns 0 for x
    // at or below 0 for the same reason.
    return { s, e,
        [] (float start, float end, float v)
        { return std::exp (std::log (start) + (std::log (end) - std::log (start)) * v); },
        [] (float start, float end, float x)
        { return x <= 0.0f ? 0.0f : (std::log (x) - std::log (start)) / (std::log (end) - std::log (start)); } };
}

Range linearGain (float s, float e)
{
    // The curves below work towards or around unity and divide by 1 - start, which would be zero
    // or negative here.
    if (s >= 1.0f)
        return logarithmic (s, e);
    if (e > 1.0f)
        // square law up to unity in the lower half, linear above it
        return { s, e,
            [] (float start, float end, float v)
            {
                if (v <= 0.5f)
                {
                    // From 0 to 4, v = 0.25 gives r = 0.5 and a gain of 0.25; v = 0.5 gives
                    // exactly 1, where the two halves meet; v = 0.75 gives 2.5.
                    const auto r = (1.0f - start) * 2.0f * v + start;
                    return r * r;
                }
                return (end - 1.0f) * 2.0f * (v - 0.5f) + 1.0f;
            },
            [] (float start, float end, float x)
            {
                // Undoes each half separately, split at gain 1 as the forward curve is split at
                // 0.5. The jmax keeps a negative x out of the square root.
                return x <= 1.0f ? (std::sqrt (juce::jmax (0.0f, x)) - start) * 0.5f / (1.0f - start)
                                 : 0.5f + 0.5f * (x - 1.0f) / (end - 1.0f);
            } };
    return { s, e,
        [] (float start, float end, float v)
        {
            // With no room above unity, one square law covers the whole travel: from 0 to 1, v =
            // 0.5 gives 0.25.
            const auto r = (end - start) * v + start;
            return r * r;
        },
        [] (float start, float end, float x) { return (std::sqrt (juce::jmax (0.0f, x)) - start) / (end - start); } };
}

juce::String decibelText (float x, bool zeroIsMinusInfinity)
{
    if (zeroIsMinusInfinity && x == 0.0f)
        return "-inf";
    // The logarithm is taken only above 0, and the result stops at -100 dB, so silence reads
    // "-100.0 dB" for kinds that do not write "-inf".
    const auto d = x > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (x)) : -100.0f;
    return KestrelParameterFloat::fixedText (d, 1) + " dB";
}

float gainFromText (const juce::String& text)
{
    const auto n = leadingNumber (text); // "-inf" reads as minus infinity
    // -100 dB, the floor of decibelText, and anything below it read as true zero; -20 gives 0.1.
    return n > -100.0f ? std::pow (10.0f, n / 20.0f) : 0.0f;
}

juce::String frequencyText (float x, float, int)
{
    // Decimals shrink as the value grows: 1600 reads "1.6kHz", 141.7 reads "141Hz" and 5 reads
    // "5.00Hz". The switch comes at 999 and not 1000, so 999.5 already reads in kHz.
    if (x > 999.0f)
        return juce::String (x / 1000.0f, 1) + "kHz";
    if (x < 0.1f)
        return juce::String (x, 3) + "Hz";
    if (x < 20.0f)
        return juce::String (x, 2) + "Hz";
    return juce::String (KestrelParameterFloat::truncateForText (x)) + "Hz";
}

float frequencyFromText (const juce::String& text)
{
    const auto n = leadingNumber (text);
    // A "k" anywhere in the text scales by 1000, so both "1.6k" and "1.6kHz" give 1600.
    return text.containsIgnoreCase ("k") ? 1000.0f * n : n;
}

juce::String offsetText (float x, float, int)
{
    // The small band around 0 lets a zero with conversion error still read "off".
    if (x > 0.001f)
        return "+" + juce::String (KestrelParameterFloat::truncateForText (x));
    if (x < -0.001f)
        return juce::String (KestrelParameterFloat::truncateForText (x));
    return "off";
}

float offsetFromText (const juce::String& text)
{
    const auto n = leadingNumber (text);
    // The nudge away from zero keeps a typed whole number from falling just short of itself after
    // conversion to 0..1 and back, as the text truncates. Zero gets none, so it stays exact.
    return n > 0.0f ? n + 0.0001f : n < 0.0f ? n - 0.0001f : 0.0f;
}

Unit unitFor (UnitSpec u)
{
    // Only the kinds without a fixed range use these; percent, bipolarPercent, pan, width and both
    // offsets ignore the minimum and maximum of the spec.
    const auto s = u.minimum, e = u.maximum;
    switch (u.kind)
    {
        case UnitKind::percent:
            return { Range (0.0f, 1.0f),
                [] (float x, float, int)
                { return juce::String (KestrelParameterFloat::truncateForText (100.0f * x)) + "%"; },
                [] (const juce::String& t) { return leadingNumber (t) / 100.0f; } };
        case UnitKind::bipolarPercent:
            // The centre 0.5 is "off" and each side spans 100%: 0.3 reads "-40%", and -40 parses
            // to 0.5 - 0.2 = 0.3.
            return { Range (0.0f, 1.0f),
                [] (float x, float, int) -> juce::String
                {
                    if (x > 0.5f)
                        return "+" + juce::String (KestrelParameterFloat::truncateForText (200.0f * (x - 0.5f))) + "%";
                    if (x < 0.5f)
                        return "-" + juce::String (KestrelParameterFloat::truncateForText (100.0f * (1.0f - 2.0f * x)))
                            + "%";
                    return "off";
                },
                [] (const juce::String& t) { return 0.5f + leadingNumber (t) / 200.0f; } };
        case UnitKind::gain:
            return { linearGain (s, e), [] (float x, float, int) { return decibelText (x, true); }, gainFromText };
        case UnitKind::logGain:
            return { logarithmic (s, e), [] (float x, float, int) { return decibelText (x, false); }, gainFromText };
        case UnitKind::frequency:
            return { logarithmic (s, e), frequencyText, frequencyFromText };
        case UnitKind::steepFrequency:
            // The fourth power gives the low end most of the travel: from 0 to 16000, v = 0.5
            // gives 1000. The inverse clamps at 0 before the root, since a negative base would
            // give NaN.
            return { Range (
                         s, e, [] (float start, float end, float v) { return start + (end - start) * v * v * v * v; },
                         [] (float start, float end, float x)
                         { return std::pow (juce::jmax (0.0f, (x - start) / (end - start)), 0.25f); }),
                frequencyText, frequencyFromText };
        case UnitKind::signedLinear:
            return { Range (s, e),
                [] (float x, float, int)
                {
                    // The sign is chosen from the rounded text, so 0.04 reads "0.0" and not
                    // "+0.0".
                    const auto t = KestrelParameterFloat::fixedText (x, 1);
                    return x > 0.0f && t != "0.0" ? "+" + t : t;
                },
                leadingNumber };
        case UnitKind::squareLaw:
            // A milder curve than steepFrequency: from 0 to 10, v = 0.5 gives 2.5.
            return { Range (
                         s, e, [] (float start, float end, float v) { return start + (end - start) * v * v; },
                         [] (float start, float end, float x)
                         { return std::sqrt (juce::jmax (0.0f, (x - start) / (end - start))); }),
                [] (float x, float, int) { return KestrelParameterFloat::fixedText (x, 1); }, leadingNumber };
        case UnitKind::pan:
            return { Range (-100.0f, 100.0f),
                [] (float x, float, int) -> juce::String
                {
                    // The letter carries the side and the number its size, so -25 reads "25L" and
                    // the parser negates it again on seeing an L.
                    if (x > 0.0f)
                        return juce::String (KestrelParameterFloat::truncateForText (x)) + "R";
                    if (x < 0.0f)
                        return juce::String (KestrelParameterFloat::truncateForText (-x)) + "L";
                    return "Center";
                },
                [] (const juce::String& t)
                { return t.containsIgnoreCase ("L") ? -leadingNumber (t) : leadingNumber (t); } };
        case UnitKind::width:
            return { Range (0.0f, 1.0f),
                [] (float x, float, int) -> juce::String
                {
                    // Exact comparison works for these three because 0, 0.5 and 1 have exact float
                    // forms.
                    if (x == 0.0f)
                        return "mono";
                    if (x == 0.5f)
                        return "off";
                    if (x == 1.0f)
                        return "wide";
                    return juce::String (KestrelParameterFloat::truncateForText (100.0f * x)) + "%";
                },
                [] (const juce::String& t) { return leadingNumber (t) / 100.0f; } };
        case UnitKind::offset:
            return { Range (-100.0f, 100.0f), offsetText, offsetFromText };
        case UnitKind::negativeOffset:
            // Leaves the switch for the return below, which also serves a kind value outside the
            // enum.
            break;
    }
    return { Range (-200.0f, 0.0f), offsetText, offsetFromText };
}

int decimalsOf (float interval)
{
    // An interval of 0 means no steps, so the text gets the full 7 decimals.
    if (interval <= 0.0f)
        return 7;
    for (int d = 0; d < 7; ++d)
    {
        // Finds the first power of ten that makes the interval whole: 0.25 gives 2.5, then 25, so
        // 2 decimals. The tolerance is relative because a float such as 0.1f is not exactly a
        // tenth.
        const auto scaled = (double) interval * std::pow (10.0, d);
        if (std::abs (scaled - std::round (scaled)) < 1.0e-6 * scaled)
            return d;
    }
    return 7;
}
} // namespace

KestrelParameterFloat::KestrelParameterFloat (
    const juce::ParameterID& nameAndVersion, float normalisedDefault, ValueChangedCallback callback, UnitSpec unit)
    : RangedAudioParameter ({ nameAndVersion.getParamID().removeCharacters (" "), nameAndVersion.getVersionHint() },
        nameAndVersion.getParamID())
    , valueChangedCallback (std::move (callback))
    , callbackName (getName (50))
{
    auto u = unitFor (unit);
    range = std::move (u.range);
    textFromValue = std::move (u.text);
    valueFromText = std::move (u.parse);
    // Must come after range is set, because the default is converted and snapped through it.
    initialise (normalisedDefault);
}

KestrelParameterFloat::KestrelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault,
    juce::NormalisableRange<float> r, TextFunction text, ParseFunction parse, ValueChangedCallback callback)
    : RangedAudioParameter ({ nameAndVersion.getParamID().removeCharacters (" "), nameAndVersion.getVersionHint() },
        nameAndVersion.getParamID())
    , range (std::move (r))
    , textFromValue (std::move (text))
    , valueFromText (std::move (parse))
    , valueChangedCallback (std::move (callback))
    , callbackName (getName (50))
{
    if (!textFromValue)
        textFromValue = [decimals = decimalsOf (range.interval)] (float x, float, int maximumLength)
        {
            const auto t = juce::String (x, decimals);
            return maximumLength > 0 ? t.substring (0, maximumLength) : t;
        };
    if (!valueFromText)
        valueFromText = leadingNumber;
    initialise (normalisedDefault);
}

KestrelParameterFloat::~KestrelParameterFloat() = default;

int KestrelParameterFloat::truncateForText (float x) noexcept
{
    // Well below what any text shows (a thousandth of a unit at 100), well above float
    // error; away from zero, so that -52.99999 reads -53 like 52.99999 reads 53.
    const auto nudge = 1.0e-4f + 1.0e-5f * std::abs (x);
    // 52.9 still reads 52, as the nudge there is only about 0.0006.
    return (int) (x < 0.0f ? x - nudge : x + nudge);
}

juce::String KestrelParameterFloat::fixedText (float x, int decimals)
{
    auto t = juce::String (x, decimals);
    // Only zeros left after the sign means the value rounded to zero: -0.04 with one decimal
    // becomes "0.0", while "-0.4" keeps its sign.
    if (t.startsWithChar ('-') && t.containsOnly ("-0."))
        t = t.substring (1);
    return t;
}

void KestrelParameterFloat::initialise (float normalisedDefault)
{
    const auto v = snappedFromNormalised (normalisedDefault);
    value.store (v);
    defaultValue.store (v);
    // A callback runs twice during construction with the same value, here and in setValue, so it
    // must be ready before the owner holds the finished parameter.
    if (valueChangedCallback)
        valueChangedCallback (callbackName, range.convertTo0to1 (range.snapToLegalValue (v)));
    // Clamped first because setValue ignores NaN; a NaN default thus becomes 0 here as it did
    // above.
    setValue (clampNormalised (normalisedDefault));
}

float KestrelParameterFloat::snappedFromNormalised (float normalisedValue) const noexcept
{
    return range.snapToLegalValue (range.convertFrom0to1 (clampNormalised (normalisedValue)));
}

float KestrelParameterFloat::getValue() const
{
    return range.convertTo0to1 (range.snapToLegalValue (get()));
}

void KestrelParameterFloat::setValue (float newNormalisedValue)
{
    if (std::isnan (newNormalisedValue))
        return; // a broken host value keeps the last good one
    // Stored before the callback, so a callback that calls get() sees the new value. The release
    // pairs with the acquire in get() and the smoothing methods.
    value.store (snappedFromNormalised (newNormalisedValue), std::memory_order_release);
    if (valueChangedCallback)
        valueChangedCallback (callbackName, getValue());
}

float KestrelParameterFloat::getDefaultValue() const
{
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue.load()));
}

int KestrelParameterFloat::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String KestrelParameterFloat::getText (float normalisedValue, int maximumLength) const
{
    const auto n = clampNormalised (normalisedValue);
    // The text function gets the snapped real value as well as the clamped host value, and reads
    // nothing from the stored one, so a host can ask for the text of a value it has not set.
    return textFromValue (range.snapToLegalValue (range.convertFrom0to1 (n)), n, maximumLength);
}

float KestrelParameterFloat::getValueForText (const juce::String& text) const
{
    const auto x = valueFromText (text);
    if (std::isnan (x))
        return getValue(); // "nan" typed in leaves the value as it is
    return range.convertTo0to1 (range.snapToLegalValue (x));
}

//==============================================================================
void KestrelParameterFloat::resetSmoothing (double sampleRate, double rampSeconds) noexcept
{
    // Target first: reset takes only the rate and length, so the value to settle on must already
    // be in place.
    smoothedValue.setTarget (get());
    smoothedValue.reset (sampleRate, rampSeconds);
}

float KestrelParameterFloat::getNextSmoothedValue() noexcept
{
    smoothedValue.setTarget (value.load (std::memory_order_acquire));
    return smoothedValue.getNextValue();
}

bool KestrelParameterFloat::isSmoothing() noexcept
{
    // The newest value is passed on before asking, so a change since the last sample already
    // counts as smoothing.
    smoothedValue.setTarget (value.load (std::memory_order_acquire));
    return smoothedValue.isSmoothing();
}

void KestrelParameterFloat::applySmoothedGain (float* left, float* right, int numSamples) noexcept
{
    // Read once per call: a value set during the block takes effect with the next call.
    smoothedValue.setTarget (value.load (std::memory_order_acquire));
    for (int i = 0; i < numSamples; ++i)
    {
        // One step serves both channels, so they keep their balance during a ramp. left and right
        // must be separate buffers, or the gain would be applied twice.
        const auto g = smoothedValue.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }
}
} // namespace kestrel
