/*
 * Checks how an impulse response is cut to a segment and shaped by a fade at each end. The segment
 * tests use a source whose samples tell their own position, so the result shows which part was
 * kept. The fade tests use a source of ones, so the result is the gain curve itself, and compare
 * it with a formula evaluated separately for each sample. The arguments after the source are
 * start, end, fade-in length and curve, then fade-out length and curve, with the positions and
 * lengths as fractions.
 */
#include "dsp/TrimImpulseResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Sample i of channel ch holds i + 1 + 1000 ch, so sample 5 of channel 1 is 1006. No sample is
// zero, and the channels can't be confused while n is at most 1000.
juce::AudioBuffer<float> ramp (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (float) (i + 1) + 1000.0f * (float) ch);
    return b;
}

juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, n);
    return b;
}

// start and end are fractions of the source; first and length are the samples expected, as an
// index into the source and a count.
struct Segment
{
    int sourceLength;
    double start, end;
    int first, length;
};

class TrimSegments : public ::testing::TestWithParam<Segment> {};

TEST_P (TrimSegments, KeepsThePartsSegment)
{
    const auto p = GetParam();
    const auto source = ramp (2, p.sourceLength);
    // Fades of length 0 leave the level alone, so the samples can be compared exactly.
    const auto r = kestrel::trimImpulseResponse (source, p.start, p.end, 0.0, 0.5, 0.0, 0.5);
    ASSERT_EQ (r.getNumChannels(), 2);
    ASSERT_EQ (r.getNumSamples(), p.length);
    for (int i = 0; i < p.length; ++i)
    {
        EXPECT_EQ (r.getSample (0, i), source.getSample (0, p.first + i));
        EXPECT_EQ (r.getSample (1, i), source.getSample (1, p.first + i));
    }
}

// With 100 samples, start 0.25 and end 0.5 become 25 and 50, which leaves 25. Start 1.0 is pulled
// back to 98, so an end of 0.99 (sample 99) leaves one.
INSTANTIATE_TEST_SUITE_P (Table, TrimSegments, ::testing::Values (
    Segment { 100, 0.0, 1.0, 0, 100 },   // a copy
    Segment { 100, 0.25, 0.5, 25, 25 },
    Segment { 100, 1.0, 1.0, 98, 2 },    // start at the end keeps the last two samples
    Segment { 100, 1.0, 0.99, 98, 1 },   // ... or one when the end cuts them
    Segment { 100, 0.5, 0.5, 50, 1 },    // end <= start still yields one sample
    Segment { 100, 0.7, 0.2, 70, 1 },
    Segment { 2, 1.0, 1.0, 0, 2 },
    Segment { 1, 1.0, 1.0, 0, 1 },       // too short for the last-two rule: stays inside
    Segment { 1, 0.0, 1.0, 0, 1 }));

TEST (TrimImpulseResponse, EmptyAndClearedSourcesGiveEmptyOrSilentResults)
{
    // The fades are non-zero here, so their loops must also cope with a length of 0.
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (kestrel::trimImpulseResponse (empty, 0.0, 1.0, 0.1, 0.3, 0.1, 0.7).getNumSamples(), 0);

    juce::AudioBuffer<float> cleared (2, 50);
    cleared.clear();
    const auto r = kestrel::trimImpulseResponse (cleared, 0.0, 1.0, 0.0, 0.5, 0.0, 0.5);
    EXPECT_EQ (r.getNumSamples(), 50);
    EXPECT_EQ (r.getMagnitude (0, 50), 0.0f);
}

TEST (TrimImpulseResponse, ThirdChannelStaysSilentAndCurvesSkipChannelOneUnlessStereo)
{
    // With three channels only channel 0 gets the curve: it begins at 0 while channel 1 keeps its
    // 1, and channel 2 is silent although its source holds ones.
    const auto r = kestrel::trimImpulseResponse (ones (3, 100), 0.0, 1.0, 0.5, 0.8, 0.0, 0.5);
    EXPECT_EQ (r.getMagnitude (2, 0, 100), 0.0f);
    EXPECT_EQ (r.getSample (0, 0), 0.0f);
    EXPECT_EQ (r.getSample (1, 0), 1.0f);

    const auto stereo = kestrel::trimImpulseResponse (ones (2, 100), 0.0, 1.0, 0.5, 0.8, 0.0, 0.5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (stereo.getSample (1, i), stereo.getSample (0, i));
}

// Closed forms of the curved shapes: falling E_k = (1 + R) U^k - R, rising v_k = (R + 1)(1 - U^k).
double closedForm (double curve, int steps, int k)
{
    const bool falling = curve > 0.5;
    // R sets how bent the curve is: curve 0.9 gives 1e-6 ^ 0.8, about 1.6e-5, and near 0.5 R
    // approaches 1 and the curve is mildest. U is chosen so that U ^ steps = R / (1 + R), which
    // brings the falling form to exactly 0 and the rising one to 1 after all steps. The max and
    // min absorb rounding there. Curve 0.5 itself is linear and left to the caller.
    const double r = std::pow (1e-6, falling ? 2 * curve - 1 : 1 - 2 * curve);
    const double u = std::exp (-std::log ((r + 1) / r) / steps);
    return falling ? std::max (0.0, (1 + r) * std::pow (u, k) - r) : std::min (1.0, (r + 1) * (1 - std::pow (u, k)));
}

struct Fade
{
    double fadeIn, inCurve, fadeOut, outCurve;
};

class TrimFades : public ::testing::TestWithParam<Fade> {};

TEST_P (TrimFades, FollowTheCurveLaws)
{
    const auto p = GetParam();
    const int len = 1000;
    const auto r = kestrel::trimImpulseResponse (ones (2, len), 0.0, 1.0, p.fadeIn, p.inCurve, p.fadeOut, p.outCurve);
    // g is the sample where the fade-in reaches full level, and f the first sample of the
    // fade-out: with 1000 samples and lengths 0.2 and 0.3 they are 200 and 700.
    const int g = (int) (len * p.fadeIn);
    const int f = (int) (len - len * p.fadeOut);

    std::vector<double> expected (len, 1.0);
    if (p.fadeIn > 0)
        for (int i = 0; i <= g && i < len; ++i)
        {
            // Above 0.5 the fade-in is the falling form read backwards: k is g at sample 0, giving
            // 0, and 0 at sample g, giving 1. The check against len matters for a fade-in of 1.0,
            // where g equals len.
            if (p.inCurve > 0.5)
                expected[i] *= closedForm (p.inCurve, std::max (1, g), g - i);
            else if (p.inCurve < 0.5)
                expected[i] *= closedForm (p.inCurve, std::max (1, g), i);
            else if (i < g)
                expected[i] *= (double) i / g;
        }
    if (p.fadeOut > 0)
        for (int i = f; i < len; ++i)
        {
            // The rising form is mirrored here, so the last sample has k = 1, not 0. Factors are
            // multiplied in, so overlapping fades combine, as in the table's last row.
            const int steps = std::max (1, len - f);
            if (p.outCurve > 0.5)
                expected[i] *= closedForm (p.outCurve, steps, i - f);
            else if (p.outCurve < 0.5)
                expected[i] *= closedForm (p.outCurve, steps, len - i);
            else
                expected[i] *= (double) (len - i) / steps;
        }

    for (int i = 0; i < len; ++i)
        ASSERT_NEAR (r.getSample (0, i), expected[i], 2e-5) << i;
}

INSTANTIATE_TEST_SUITE_P (Table, TrimFades, ::testing::Values (
    Fade { 0.2, 0.5, 0.0, 0.5 },  // linear, exactly i/g
    Fade { 0.2, 0.5 + 1e-6, 0.0, 0.5 },
    Fade { 0.2, 0.9, 0.0, 0.5 },
    Fade { 0.2, 0.1, 0.0, 0.5 },
    Fade { 0.0, 0.5, 0.3, 0.5 },
    Fade { 0.0, 0.5, 0.3, 0.8 },
    Fade { 0.0, 0.5, 0.3, 0.2 },
    Fade { 1.0, 0.3, 1.0, 0.7 }));

TEST (TrimImpulseResponse, EdgeSamplesOfTheCurvedFades)
{
    const auto up = kestrel::trimImpulseResponse (ones (1, 100), 0.0, 1.0, 0.5, 0.5 + 1e-6, 0.0, 0.5);
    EXPECT_EQ (up.getSample (0, 0), 0.0f);
    // The fade covers 50 samples and R is almost 1, so U ^ 25 is 1 / sqrt (2) and the value 2 /
    // sqrt (2) - 1 = 0.4142. A straight line would give 0.5.
    EXPECT_NEAR (up.getSample (0, 25), std::sqrt (2.0) - 1.0, 1e-4);
    EXPECT_EQ (up.getSample (0, 50), 1.0f);

    // the rising fade-out's walk starts past the end, so the last sample gets its second value
    const auto down = kestrel::trimImpulseResponse (ones (1, 100), 0.0, 1.0, 0.0, 0.5, 0.2, 0.3);
    EXPECT_GT (down.getSample (0, 99), 0.0f);
    // The fade-out starts at 100 - 20 = 80 and has 20 steps; sample 99 is therefore k = 100 - 99 =
    // 1.
    EXPECT_NEAR (down.getSample (0, 99), closedForm (0.3, 20, 1), 1e-6);
}

} // namespace
