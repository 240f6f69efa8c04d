/*
 * Drives a two-state parameter through its text, value, callback and smoothing sides, using
 * normalised values from 0 to 1 as a host would. The value is stored as a float: it counts as on
 * from 0.5 upwards, yet values between the ends are kept. The smoothing test calls resetSmoothing
 * before it changes the value, because that call sets the sample rate and the length of the ramp.
 */
#include "core/KestrelParameterBool.h"
#include "unit/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::KestrelParameterBool;

// The first label is the text for off, the second the text for on. The braced return builds the
// parameter in place, so it needs no copy or move.
KestrelParameterBool makeDecay (bool on = true, kestrel::ValueChangedCallback callback = nullptr)
{
    return { { "Decay", 1 }, on, std::move (callback), { "Short", "Long" } };
}

struct ParseCase
{
    const char* text;
    bool on;
};

std::ostream& operator<< (std::ostream& os, const ParseCase& c) { return os << '"' << c.text << '"'; }

class BoolParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P (BoolParse, ReadsWordsLabelsAndNumbers)
{
    const auto p = makeDecay();
    EXPECT_EQ (p.getValueForText (GetParam().text), GetParam().on ? 1.0f : 0.0f);
}

// A number counts as on when its whole part is not zero: " -2" is on and "0.9" is off. Labels
// match in any case, and text that is not recognised reads as off.
INSTANTIATE_TEST_SUITE_P (Table, BoolParse, ::testing::Values (
    ParseCase { "YES", true }, ParseCase { "Enabled", true }, ParseCase { "on", true }, ParseCase { "true", true },
    ParseCase { "3", true }, ParseCase { " -2", true }, ParseCase { "Long", true }, ParseCase { "long", true },
    ParseCase { "LONG", true }, ParseCase { "no", false }, ParseCase { "Disable", false }, ParseCase { "OFF", false },
    ParseCase { "short", false }, ParseCase { "abc", false }, ParseCase { "", false }, ParseCase { "0", false },
    ParseCase { "0.9", false }));

TEST (KestrelParameterBool, TextsAreTheLabels)
{
    const auto p = makeDecay();
    EXPECT_EQ (p.getText (1.0f, 1), "Long"); // the length is not used
    EXPECT_EQ (p.getText (0.5f, 0), "Long");
    EXPECT_EQ (p.getText (0.49f, 0), "Short");
    EXPECT_EQ (p.getCurrentValueAsText(), "Long");
}

TEST (KestrelParameterBool, ValuesStayWithinZeroAndOne)
{
    auto p = makeDecay (false);
    p.setValue (1.7f);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    EXPECT_TRUE (p.get());
    p.setValue (-3.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f);
    p.setValue (0.7f); // in-between values are kept: hosts may ramp a switch
    EXPECT_FLOAT_EQ (p.getValue(), 0.7f);
    EXPECT_TRUE (p.get());
    // Comparisons with NaN are false, so a plain clamp may let it through; the previous value has
    // to stay.
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.getValue(), 0.7f);
    p.setValue (0.49f);
    EXPECT_FALSE (p.get());
}

TEST (KestrelParameterBool, HostAttributesAndSilentConstruction)
{
    int calls = 0;
    // The parameter starts at 1 but the callback expects 0, so a call during construction would
    // fail twice, here and in the count.
    auto p = makeDecay (true, [&] (const juce::String& name, float v) {
        ++calls;
        EXPECT_EQ (name, "Decay");
        EXPECT_FLOAT_EQ (v, 0.0f);
    });
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (p.getParameterID(), "Decay");
    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_TRUE (p.isBoolean());
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.getNormalisableRange().interval, 1.0f);
    p.setValue (0.0f);
    EXPECT_EQ (calls, 1);
    p.adoptCurrentValueAsDefault();
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.0f);
}

TEST (KestrelParameterBool, RampFollowsTheSwitchOverTenMilliseconds)
{
    auto p = makeDecay (false);
    p.setValue (0.0f);
    p.resetSmoothing (48000.0, 0.01);
    EXPECT_FLOAT_EQ (p.getNextSmoothedValue(), 0.0f);
    // Counting starts after construction and resetSmoothing, so only the value change and the ramp
    // must do without allocations.
    const velmora::test::AllocationCounter counter;
    p.setValue (5.0f); // clamped before it reaches the ramp
    float last = 0.0f;
    // 0.01 s at 48000 Hz is 480 steps, so the last call of this loop has to land on the target.
    for (int i = 0; i < 480; ++i)
    {
        const auto v = p.getNextSmoothedValue();
        ASSERT_GE (v, last);
        last = v;
    }
    EXPECT_FLOAT_EQ (last, 1.0f);
    EXPECT_FALSE (p.isSmoothing());
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
