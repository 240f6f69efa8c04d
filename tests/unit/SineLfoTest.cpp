/*
 * Compares the oscillator with a sine scaled to the range 0 to 1, then feeds it rates and
 * frequencies that could break its phase. The phase is carried from call to call, so the range
 * checks sit inside the loops, where a single bad step shows at once.
 */
#include "dsp/SineLfo.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using kestrel::SineLfo;

TEST (SineLfo, StartsAtHalfAndFollowsTheSine)
{
    SineLfo s;
    s.setSampleRateAndFrequency (48000.0f, 1000.0f);
    double maxError = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        const auto expected = (std::sin (2.0 * M_PI * 1000.0 * n / 48000.0) + 1.0) / 2.0;
        const auto v = s.getNextValue();
        if (n == 0)
        {
            EXPECT_EQ (v, 0.5f);
        }
        // One cycle is 48 samples here, so the loop covers 1000 cycles and collects the drift of
        // all of them.
        maxError = std::max (maxError, std::abs (v - expected));
        ASSERT_LE (s.phase, juce::MathConstants<float>::twoPi);
        ASSERT_GE (s.phase, 0.0f);
    }
    EXPECT_LT (maxError, 5.0e-3); // the float phase drifts a little over a second
}

TEST (SineLfo, NonPositiveFrequencyIsStoredAsTenThousandthHz)
{
    SineLfo s;
    s.setFrequency (0.0f);
    EXPECT_EQ (s.frequency, 0.0001f);
    s.setFrequency (-3.0f);
    EXPECT_EQ (s.frequency, 0.0001f);
}

struct OddRate { float sampleRate, hz; };
class SineLfoOddRate : public ::testing::TestWithParam<OddRate> {};

// A zero rate would make the step infinite and the wrap loop endless; a negative one would
// drive the phase down for ever.
TEST_P (SineLfoOddRate, EndsEveryCallWithThePhaseInRange)
{
    SineLfo s;
    s.setSampleRateAndFrequency (GetParam().sampleRate, GetParam().hz);
    for (int i = 0; i < 1000; ++i)
    {
        const auto v = s.getNextValue();
        // Comparisons with NaN are false, so this also catches a value that is not a number.
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << i;
        ASSERT_TRUE (s.phase >= 0.0f && s.phase <= juce::MathConstants<float>::twoPi) << i;
    }
}

// 12345 Hz at a rate of 100 is 123.45 turns per sample, so one subtraction cannot wrap the phase.
// 1e30 over 1e-30 overflows a float to infinity.
INSTANTIATE_TEST_SUITE_P (Table, SineLfoOddRate, ::testing::Values (
    OddRate { 0.0f, 2.0f }, OddRate { -44100.0f, 2.0f }, OddRate { 44100.0f, -5.0f },
    OddRate { 100.0f, 12345.0f }, OddRate { 1.0e-30f, 1.0e30f }, OddRate { 44100.0f, std::nanf ("") }));
