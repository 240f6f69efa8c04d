/*
 * Applies fade-in and fade-out curves to buffers filled with ones, so that each output sample is
 * the gain itself. A test stores the end of the fade-in, its curve, the start of the fade-out and
 * its curve through set, then calls applyFadeCurves with the number of samples to treat. Both
 * positions are fractions of that number, so 0 and 1 mean no fade. The expected values come from
 * midpointGain, which gives the gain halfway through a fade, and from a closed form.
 */
#include "dsp/FadeCurveSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, n);
    return b;
}

TEST (FadeCurveSettings, StartsNeutralAndLeavesBuffersBitIdentical)
{
    kestrel::FadeCurveSettings s;
    EXPECT_EQ (s.fadeIn.load(), 0.0f);
    EXPECT_EQ (s.fadeInCurve.load(), 0.5f);
    EXPECT_EQ (s.fadeOut.load(), 1.0f);
    EXPECT_EQ (s.fadeOutCurve.load(), 0.5f);
    EXPECT_EQ (s.rangeDb.load(), 80.0f);

    juce::AudioBuffer<float> b (2, 300);
    juce::Random rng (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            b.setSample (ch, i, rng.nextFloat() - 0.5f);
    juce::AudioBuffer<float> copy (b);
    s.applyFadeCurves (b, 300);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (b.getReadPointer (ch), copy.getReadPointer (ch), 300 * sizeof (float)), 0);
}

TEST (FadeCurveSettings, FadeOutJustBelowOneZeroesOnlyTheLastSample)
{
    kestrel::FadeCurveSettings s;
    s.set (0.0f, 0.5f, 0.9999f, 0.5f);
    auto b = ones (2, 1000);
    s.applyFadeCurves (b, 1000);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.getSample (ch, 999), 0.0f);
        // A largest magnitude of 1 and, on the next line, a minimum of 1 together prove that all
        // 999 samples before the last are exactly 1.
        EXPECT_EQ (b.getMagnitude (ch, 0, 999), 1.0f);
        EXPECT_EQ (b.findMinMax (ch, 0, 999).getStart(), 1.0f);
    }
}

struct Midpoint
{
    float curve;
    double gain;
};

class FadeCurveMidpoints : public ::testing::TestWithParam<Midpoint> {};

TEST_P (FadeCurveMidpoints, FadeInPassesTheCurvesMidpointGain)
{
    const auto p = GetParam();
    // The 80 has to equal the default rangeDb, since the settings object below is left at that
    // default. The tolerance is relative, because at curve 0 the gain is only 0.0001.
    EXPECT_NEAR (kestrel::FadeCurveSettings::midpointGain (p.curve, 80.0), p.gain, p.gain * 1e-3);

    kestrel::FadeCurveSettings s;
    s.set (1.0f, p.curve, 1.0f, 0.5f);
    auto b = ones (2, 1000);
    s.applyFadeCurves (b, 1000);
    EXPECT_EQ (b.getSample (0, 0), 0.0f);
    EXPECT_NEAR (b.getSample (0, 500), p.gain, p.gain * 1e-3);
    EXPECT_EQ (b.getSample (1, 500), b.getSample (0, 500));
}

// Curve 0 gives -80 dB and curve 0.5 gives -6 dB; 0.25 lies halfway between them in decibels, at
// -43. The upper half mirrors the lower one, so the gains for 0.25 and 0.75 add up to 1.
INSTANTIATE_TEST_SUITE_P (Table, FadeCurveMidpoints, ::testing::Values (
    Midpoint { 0.0f, 1e-4 }, Midpoint { 0.25f, std::pow (10.0, -43.0 / 20.0) }, Midpoint { 0.5f, 0.501187 },
    Midpoint { 0.75f, 1.0 - std::pow (10.0, -43.0 / 20.0) }, Midpoint { 1.0f, 0.9999 }));

TEST (FadeCurveSettings, LongFadeMatchesTheClosedFormInDoublePrecision)
{
    const int n = 1000000;
    kestrel::FadeCurveSettings s;
    s.set (1.0f, 0.5f, 1.0f, 0.5f); // m within 1e-6 of 1: a float sum drifts here
    auto b = ones (1, n);
    s.applyFadeCurves (b, n);
    const long double g = kestrel::FadeCurveSettings::midpointGain (0.5, 80.0);
    // With q = 1/g - 1, m to the power n/2 is q, so the formula halfway gives (q - 1) / (q² - 1) =
    // 1 / (q + 1) = g. Both differences are tiny here because m is so close to 1, hence long
    // double.
    const long double m = std::pow (1.0L / g - 1.0L, 2.0L / n);
    for (int j : { 1, 1000, 250000, 500000, 900000, 999999 })
    {
        const long double expected = (std::pow (m, (long double) j) - 1) / (std::pow (m, (long double) n) - 1);
        EXPECT_NEAR (b.getSample (0, j), (double) expected, 1e-6) << j;
    }
}

TEST (FadeCurveSettings, FadeLengthRoundsHalfToEven)
{
    kestrel::FadeCurveSettings s;
    const double g = kestrel::FadeCurveSettings::midpointGain (0.3, 80.0);

    s.set (0.625f, 0.3f, 1.0f, 0.5f); // 2.5 samples: k = 2, so sample 1 is the midpoint
    auto two = ones (1, 4);
    s.applyFadeCurves (two, 4);
    EXPECT_NEAR (two.getSample (0, 1), g, 1e-6);
    // Sample 2 at full gain shows that the fade ended there; in the second case sample 3 is still
    // below 1, which rules out a length of 3.
    EXPECT_EQ (two.getSample (0, 2), 1.0f);

    s.set (0.875f, 0.3f, 1.0f, 0.5f); // 3.5 samples: k = 4, so sample 2 is the midpoint
    auto four = ones (1, 4);
    s.applyFadeCurves (four, 4);
    EXPECT_NEAR (four.getSample (0, 2), g, 1e-6);
    EXPECT_LT (four.getSample (0, 3), 1.0f);
}

TEST (FadeCurveSettings, FadeOutMirrorsTheFadeIn)
{
    kestrel::FadeCurveSettings in, out;
    in.set (0.3f, 0.2f, 1.0f, 0.5f);
    out.set (0.0f, 0.5f, 0.7f, 0.2f);
    auto a = ones (1, 999);
    auto b = ones (1, 999);
    in.applyFadeCurves (a, 999);
    out.applyFadeCurves (b, 999);
    // The comparison is exact, so both directions have to arrive at bit-identical gains: sample 0
    // of the fade-in pairs with sample 998 of the fade-out.
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, 998 - i)) << i;
}

TEST (FadeCurveSettings, TinyAndEmptyBuffersStayInside)
{
    kestrel::FadeCurveSettings s;
    s.set (0.5f, 0.1f, 0.5f, 0.9f);
    juce::AudioBuffer<float> empty (2, 0);
    s.applyFadeCurves (empty, 0);
    auto one = ones (2, 1);
    s.applyFadeCurves (one, 1);
    EXPECT_EQ (one.getSample (0, 0), 0.0f);
    auto b = ones (2, 10);
    s.applyFadeCurves (b, 0); // n = 0 touches nothing
    EXPECT_EQ (b.getSample (0, 0), 1.0f);
}

} // namespace
