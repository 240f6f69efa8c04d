/*
 * Checks how a continuous parameter maps normalised values to real units, writes and reads them as
 * text, and smooths them for audio. Two tables do most of the work: one goes from a normalised
 * value to the real value and its text, the other from typed text back to the real value. Later
 * tests give the parameter its own range in place of a unit, or call resetSmoothing with a rate
 * and a length before stepping the ramp. The callback receives normalised values, whereas get and
 * the ramp deliver real units.
 */
#include "core/KestrelParameterFloat.h"
#include "unit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kestrel::KestrelParameterFloat;
using kestrel::UnitKind;
using kestrel::UnitSpec;

// Lets GoogleTest name the unit in a failing case; the printers of both unit tables build on it.
std::ostream& operator<< (std::ostream& os, UnitSpec u)
{
    return os << "kind " << (int) u.kind << " " << u.minimum << ".." << u.maximum;
}

// Passes no callback, so these tests also show that the parameter works without a listener.
KestrelParameterFloat makeUnit (UnitSpec u, float normalisedDefault = 0.0f)
{
    return { { "Test Knob", 1 }, normalisedDefault, nullptr, u };
}

//==============================================================================
struct TextPoint
{
    UnitSpec unit;
    float normalised;
    float expectedValue; // real units
    const char* expectedText;
};

std::ostream& operator<< (std::ostream& os, const TextPoint& p) { return os << p.unit << " at " << p.normalised; }

class UnitText : public ::testing::TestWithParam<TextPoint> {};

TEST_P (UnitText, MapsAndWrites)
{
    const auto p = GetParam();
    auto param = makeUnit (p.unit);
    param.setValue (p.normalised);
    // The tolerance is relative for large values and absolute below 1: 20000 Hz may be off by 2
    // Hz, a value of 0 by 0.0001.
    EXPECT_NEAR (param.get(), p.expectedValue, 1.0e-4f * juce::jmax (1.0f, std::abs (p.expectedValue)));
    EXPECT_EQ (param.getText (p.normalised, 1024), p.expectedText);
    EXPECT_EQ (param.getCurrentValueAsText(), p.expectedText);
}

// In this range 0.5 stands for a gain of 1, which puts 0 dB in the middle of the travel. A quarter
// gives 0.25, and 20 * log10 (0.25) is -12.0 dB.
constexpr UnitSpec gain04 { UnitKind::gain, 0.0f, 4.0f };
// With a minimum of 1, the middle is the geometric mean: sqrt (1 * 4) = 2, or 6.0 dB.
constexpr UnitSpec gain14 { UnitKind::gain, 1.0f, 4.0f };
constexpr UnitSpec gainBelowUnity { UnitKind::gain, 0.5f, 1.0f };
// Even steps in decibels from -20 to 20, so the middle is a gain of 1.
constexpr UnitSpec logGain { UnitKind::logGain, 0.1f, 10.0f };
// The middle is the geometric mean of the bounds: sqrt (20 * 1000) = 141.42 Hz.
constexpr UnitSpec bass { UnitKind::frequency, 20.0f, 1000.0f };
constexpr UnitSpec highFrequency { UnitKind::frequency, 1000.0f, 20000.0f };
constexpr UnitSpec lowFrequency { UnitKind::frequency, 10.0f, 500.0f };
constexpr UnitSpec subAudio { UnitKind::frequency, 0.01f, 1.0f };
// Rises with the fourth power: 20 + 19980 * 0.5^4 = 20 + 1248.75 = 1268.75 Hz at the middle.
constexpr UnitSpec steep { UnitKind::steepFrequency, 20.0f, 20000.0f };
constexpr UnitSpec percent { UnitKind::percent, 5.0f, 7.0f }; // the bounds are not used
// The real value stays between 0 and 1 and only the text is signed: (0.75 - 0.5) * 200 gives +50%.
constexpr UnitSpec bipolar { UnitKind::bipolarPercent, 0.0f, 1.0f };
constexpr UnitSpec signedLinear { UnitKind::signedLinear, -12.0f, 12.0f };
// The normalised value is squared: 100 * 0.5^2 = 25.
constexpr UnitSpec squareLaw { UnitKind::squareLaw, 0.0f, 100.0f };
constexpr UnitSpec pan { UnitKind::pan, 0.0f, 1.0f };
// The ends and the middle are written as words, other positions as a percentage.
constexpr UnitSpec width { UnitKind::width, 0.0f, 1.0f };
// Runs from -100 to 100 with zero in the middle, where the text is "off".
constexpr UnitSpec offset { UnitKind::offset, 0.0f, 1.0f };
// Runs from -200 up to 0, so "off" is at the top end instead of the middle.
constexpr UnitSpec negativeOffset { UnitKind::negativeOffset, 0.0f, 1.0f };

// Percentages are cut, not rounded: 0.555 is written as 55%. Small frequencies get more decimals,
// from 0.010Hz and 10.00Hz to 20Hz, and from 1000 Hz the text changes to kHz. A gain of zero has
// no finite level and is written as -inf.
INSTANTIATE_TEST_SUITE_P (Kinds, UnitText, ::testing::Values (
    TextPoint { gain04, 0.0f, 0.0f, "-inf" },
    TextPoint { gain04, 0.25f, 0.25f, "-12.0 dB" },
    TextPoint { gain04, 0.5f, 1.0f, "0.0 dB" },
    TextPoint { gain04, 0.75f, 2.5f, "8.0 dB" },
    TextPoint { gain04, 1.0f, 4.0f, "12.0 dB" },
    TextPoint { gain14, 0.0f, 1.0f, "0.0 dB" },
    TextPoint { gain14, 0.5f, 2.0f, "6.0 dB" },
    TextPoint { gain14, 1.0f, 4.0f, "12.0 dB" },
    TextPoint { gainBelowUnity, 0.75f, 0.765625f, "-2.3 dB" },
    TextPoint { gainBelowUnity, 1.0f, 1.0f, "0.0 dB" },
    TextPoint { logGain, 0.0f, 0.1f, "-20.0 dB" },
    TextPoint { logGain, 0.5f, 1.0f, "0.0 dB" },
    TextPoint { logGain, 1.0f, 10.0f, "20.0 dB" },
    TextPoint { bass, 0.5f, 141.4214f, "141Hz" },
    TextPoint { bass, 1.0f, 1000.0f, "1.0kHz" },
    TextPoint { highFrequency, 1.0f, 20000.0f, "20.0kHz" },
    TextPoint { lowFrequency, 0.0f, 10.0f, "10.00Hz" },
    TextPoint { subAudio, 0.0f, 0.01f, "0.010Hz" },
    TextPoint { subAudio, 1.0f, 1.0f, "1.00Hz" },
    TextPoint { steep, 0.5f, 1268.75f, "1.3kHz" },
    TextPoint { steep, 0.0f, 20.0f, "20Hz" },
    TextPoint { percent, 0.555f, 0.555f, "55%" },
    TextPoint { percent, 1.0f, 1.0f, "100%" },
    TextPoint { bipolar, 0.5f, 0.5f, "off" },
    TextPoint { bipolar, 0.75f, 0.75f, "+50%" },
    TextPoint { bipolar, 0.0f, 0.0f, "-100%" },
    TextPoint { signedLinear, 0.75f, 6.0f, "+6.0" },
    TextPoint { signedLinear, 0.5f, 0.0f, "0.0" },
    TextPoint { signedLinear, 0.0f, -12.0f, "-12.0" },
    TextPoint { squareLaw, 0.5f, 25.0f, "25.0" },
    TextPoint { pan, 0.0f, -100.0f, "100L" },
    TextPoint { pan, 0.5f, 0.0f, "Center" },
    TextPoint { pan, 0.75f, 50.0f, "50R" },
    TextPoint { width, 0.0f, 0.0f, "mono" },
    TextPoint { width, 0.5f, 0.5f, "off" },
    TextPoint { width, 1.0f, 1.0f, "wide" },
    TextPoint { width, 0.25f, 0.25f, "25%" },
    TextPoint { offset, 0.5f, 0.0f, "off" },
    TextPoint { offset, 0.75f, 50.0f, "+50" },
    TextPoint { offset, 0.25f, -50.0f, "-50" },
    TextPoint { negativeOffset, 0.0f, -200.0f, "-200" },
    TextPoint { negativeOffset, 1.0f, 0.0f, "off" }));

//==============================================================================
struct ParsePoint
{
    UnitSpec unit;
    const char* text;
    float expectedValue; // real units, after clamping to the range
};

std::ostream& operator<< (std::ostream& os, const ParsePoint& p) { return os << p.unit << " from \"" << p.text << "\""; }

class UnitParse : public ::testing::TestWithParam<ParsePoint> {};

// Sends the text through the parser, then setValue, then get, so the parser and the mapping must
// agree. The parser's own result has to be within 0 to 1 before setValue could clamp it.
TEST_P (UnitParse, ReadsTypedText)
{
    const auto p = GetParam();
    auto param = makeUnit (p.unit);
    const auto normalised = param.getValueForText (p.text);
    EXPECT_GE (normalised, 0.0f);
    EXPECT_LE (normalised, 1.0f);
    param.setValue (normalised);
    EXPECT_NEAR (param.get(), p.expectedValue, 1.0e-4f * juce::jmax (1.0f, std::abs (p.expectedValue)));
}

// Gains are typed in decibels: -6 gives 10^(-6 / 20) = 0.501, and -100 or less is silence. Values
// outside the range stop at its ends, so 30 dB becomes 4, 500 Hz becomes 1000, and -inf gives
// logGain its minimum of 0.1. A k multiplies by 1000, and L makes a pan negative; both work in
// either case.
INSTANTIATE_TEST_SUITE_P (Kinds, UnitParse, ::testing::Values (
    ParsePoint { gain04, "-6", 0.5011872f },
    ParsePoint { gain04, "-6.0 dB", 0.5011872f },
    ParsePoint { gain04, "-inf", 0.0f },
    ParsePoint { gain04, "-100", 0.0f },
    ParsePoint { gain04, "-120 dB", 0.0f },
    ParsePoint { gain04, "30", 4.0f },
    ParsePoint { logGain, "-20", 0.1f },
    ParsePoint { logGain, "-inf", 0.1f },
    ParsePoint { highFrequency, "1.5k", 1500.0f },
    ParsePoint { highFrequency, "1.5 KHZ", 1500.0f },
    ParsePoint { highFrequency, "1500", 1500.0f },
    ParsePoint { highFrequency, "500", 1000.0f },
    ParsePoint { percent, "55", 0.55f },
    ParsePoint { percent, "55%", 0.55f },
    ParsePoint { percent, "abc", 0.0f },
    ParsePoint { bipolar, "+50", 0.75f },
    ParsePoint { bipolar, "-50%", 0.25f },
    ParsePoint { pan, "25L", -25.0f },
    ParsePoint { pan, "25l", -25.0f },
    ParsePoint { pan, "25R", 25.0f },
    ParsePoint { pan, "Center", 0.0f },
    ParsePoint { width, "30%", 0.3f },
    ParsePoint { offset, "5", 5.0001f },
    ParsePoint { offset, "-5", -5.0001f },
    ParsePoint { offset, "off", 0.0f },
    ParsePoint { signedLinear, "+6.0", 6.0f },
    ParsePoint { squareLaw, "25.0", 25.0f }));

// "nan" is a number to the framework's reader; it must not reach the value.
TEST (KestrelParameterFloat, NotANumberNeverBecomesTheValue)
{
    auto param = makeUnit (signedLinear, 0.75f);
    // Unreadable as a position, so the result is the 0.75 the parameter already holds.
    EXPECT_FLOAT_EQ (param.getValueForText ("nan"), 0.75f);
    param.setValue (std::numeric_limits<float>::quiet_NaN());
    // Still the starting value: -12 + 24 * 0.75 = 6.
    EXPECT_FLOAT_EQ (param.get(), 6.0f);
    EXPECT_EQ (param.getText (std::numeric_limits<float>::quiet_NaN(), 0), "-12.0"); // read as 0

    auto gain = makeUnit (gain04, 0.5f);
    EXPECT_FLOAT_EQ (gain.getValueForText ("nan"), 0.0f); // no number above -100 dB: silence
}

TEST (KestrelParameterFloat, OutOfRangeNormalisedValuesAreClamped)
{
    auto param = makeUnit (gain04);
    param.setValue (1.7f);
    EXPECT_FLOAT_EQ (param.get(), 4.0f);
    EXPECT_FLOAT_EQ (param.getValue(), 1.0f);
    param.setValue (-0.3f);
    EXPECT_FLOAT_EQ (param.get(), 0.0f);
    // getText clamps its argument by itself, independently of the stored value: 1.5 is read as 1.
    EXPECT_EQ (param.getText (1.5f, 0), "12.0 dB");
}

//==============================================================================
TEST (KestrelParameterFloat, IdentityAndHostAttributes)
{
    auto param = makeUnit (percent, 0.25f);
    EXPECT_EQ (param.getParameterID(), "TestKnob");
    EXPECT_EQ (param.getName (100), "Test Knob");
    // The argument is a maximum length, and a longer name is cut to it.
    EXPECT_EQ (param.getName (4), "Test");
    EXPECT_EQ (param.getVersionHint(), 1);
    EXPECT_EQ (param.getLabel(), "");
    EXPECT_EQ (param.getCategory(), juce::AudioProcessorParameter::genericParameter);
    // The largest 32-bit int, which JUCE uses as the step count of a continuous parameter.
    EXPECT_EQ (param.getNumSteps(), 2147483647);
    EXPECT_FALSE (param.isDiscrete());
    EXPECT_FALSE (param.isBoolean());
    EXPECT_TRUE (param.isAutomatable());
    EXPECT_FALSE (param.isMetaParameter());
    EXPECT_FALSE (param.isOrientationInverted());
    EXPECT_FLOAT_EQ (param.getDefaultValue(), 0.25f);
}

// Construction already calls the callback, so whatever the callback uses must exist before the
// parameter does. That is why the list of calls is declared first.
TEST (KestrelParameterFloat, CallbackHearsConstructionAndEveryChange)
{
    std::vector<std::pair<juce::String, float>> calls;
    const juce::String longName = juce::String::repeatedString ("n", 60);
    KestrelParameterFloat param ({ longName, 1 }, 0.5f, [&] (const juce::String& n, float v) { calls.emplace_back (n, v); },
                                 gain04);
    ASSERT_EQ (calls.size(), 2u); // the initial value, then the ramp's first aim
    // The callback hears the name cut to 50 characters, so a listener that compares names must use
    // the cut form.
    EXPECT_EQ (calls[0].first, longName.substring (0, 50));
    EXPECT_FLOAT_EQ (calls[0].second, 0.5f);
    EXPECT_FLOAT_EQ (calls[1].second, 0.5f);
    param.setValue (0.25f);
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_FLOAT_EQ (calls[2].second, 0.25f);
}

TEST (KestrelParameterFloat, DefaultCanBeReplacedByTheCurrentValue)
{
    auto param = makeUnit (gain04, 0.5f);
    param.setValue (0.25f);
    // Changing the value leaves the default alone; only the explicit call below moves it.
    EXPECT_FLOAT_EQ (param.getDefaultValue(), 0.5f);
    param.adoptCurrentValueAsDefault();
    EXPECT_FLOAT_EQ (param.getDefaultValue(), 0.25f);
}

//==============================================================================
struct OwnTextCase
{
    // Step size of the range; 0 means no steps.
    float interval;
    float value;
    // Longest text allowed; 0 sets no limit.
    int maximumLength;
    const char* expectedText;
};

std::ostream& operator<< (std::ostream& os, const OwnTextCase& c) { return os << "interval " << c.interval << " value " << c.value; }

class OwnRangeDefaultText : public ::testing::TestWithParam<OwnTextCase> {};

// Builds the parameter with its own range and no unit, then reads the expected text back in, so
// the text must keep enough digits to restore the value.
TEST_P (OwnRangeDefaultText, UsesTheIntervalsDecimals)
{
    const auto c = GetParam();
    KestrelParameterFloat param ({ "Own", 1 }, 0.0f, { 0.0f, 10.0f, c.interval }, nullptr, nullptr, nullptr);
    // getText takes a normalised value, so the real value is converted through the parameter's own
    // range first.
    EXPECT_EQ (param.getText (param.getNormalisableRange().convertTo0to1 (c.value), c.maximumLength), c.expectedText);
    param.setValue (param.getValueForText (c.expectedText));
    EXPECT_NEAR (param.get(), c.value, 1.0e-6f);
}

// The decimals come from the interval: none for 1, one for 0.1, two for 0.25 and seven for 0. A
// maximum length of 4 cuts 2.5000000 to 2.50.
INSTANTIATE_TEST_SUITE_P (Table, OwnRangeDefaultText, ::testing::Values (
    OwnTextCase { 0.0f, 2.5f, 0, "2.5000000" },
    OwnTextCase { 0.0f, 2.5f, 4, "2.50" },
    OwnTextCase { 1.0f, 3.0f, 0, "3" },
    OwnTextCase { 0.25f, 2.75f, 0, "2.75" },
    OwnTextCase { 0.1f, 2.5f, 0, "2.5" }));

//==============================================================================
class Smoothing : public ::testing::TestWithParam<double> {};

TEST_P (Smoothing, RampsTenMillisecondsAtAnyRate)
{
    const auto rate = GetParam();
    // The ramp counts whole samples: 441, 480 and 960 steps at the three rates.
    const auto steps = (int) std::floor (0.01 * rate);
    auto param = makeUnit (gain04, 0.5f);
    param.resetSmoothing (rate, 0.01);
    EXPECT_FLOAT_EQ (param.getNextSmoothedValue(), 1.0f); // at rest at the value
    param.setValue (1.0f);
    // Takes all steps but the last. Reaching 4 early fails inside the loop, and reaching it late
    // fails at the check after it.
    for (int i = 1; i < steps; ++i)
        ASSERT_LT (param.getNextSmoothedValue(), 4.0f) << "step " << i;
    EXPECT_TRUE (param.isSmoothing());
    EXPECT_FLOAT_EQ (param.getNextSmoothedValue(), 4.0f);
    EXPECT_FALSE (param.isSmoothing());
}

INSTANTIATE_TEST_SUITE_P (Rates, Smoothing, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (KestrelParameterFloat, NewValueRestartsTheRampFromWhereItIs)
{
    auto param = makeUnit (percent, 0.0f);
    param.resetSmoothing (100.0, 0.1); // 10 steps
    param.setValue (1.0f);
    for (int i = 0; i < 5; ++i)
        param.getNextSmoothedValue();
    // Reads the ramp without advancing it; the next step below still starts from 0.5.
    EXPECT_NEAR (param.getSmoothedValue(), 0.5f, 1.0e-6f);
    param.setValue (0.0f);
    // The new ramp spreads the remaining 0.5 over 10 fresh steps of 0.05, which gives 0.45.
    // Keeping the old step of 0.1 would give 0.4.
    EXPECT_NEAR (param.getNextSmoothedValue(), 0.45f, 1.0e-6f);
}

TEST (KestrelParameterFloat, AppliesTheRampAsGainToBothChannels)
{
    auto param = makeUnit (percent, 0.0f);
    param.resetSmoothing (100.0, 0.04); // 4 steps
    param.setValue (1.0f);
    // Six samples outlast the four-step ramp, so the last two show the gain resting at its target.
    // The channels start at different levels, which tells them apart.
    float left[6] = { 1, 1, 1, 1, 1, 1 }, right[6] = { 2, 2, 2, 2, 2, 2 };
    param.applySmoothedGain (left, right, 6);
    // The ramp moves once per sample and both channels share that step. The first sample already
    // has the first step, 0.25, and not the old value 0.
    const float expected[6] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (left[i], expected[i]) << i;
        EXPECT_FLOAT_EQ (right[i], 2.0f * expected[i]) << i;
    }
}

TEST (KestrelParameterFloat, AudioThreadCallsNeverAllocate)
{
    // Atomic because the callback runs inside setValue, which may happen on the audio thread while
    // another thread reads the flag.
    std::atomic<bool> changed { false };
    KestrelParameterFloat param ({ "Input", 1 }, 0.5f, [&] (const juce::String&, float) { changed.exchange (true); }, gain04);
    param.resetSmoothing (48000.0, 0.01);
    float left[64] {}, right[64] {};
    // Created after the parameter and resetSmoothing, so that only the calls below are held to
    // zero allocations.
    const velmora::test::AllocationCounter counter;
    param.setValue (0.75f); // hosts automate from the audio thread
    param.getNextSmoothedValue();
    param.isSmoothing();
    param.applySmoothedGain (left, right, 64);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (changed.load());
}
} // namespace
