/*
 * Checks the biquad filter by its measured response, its stored fields and its behaviour under
 * ramps and bad input. Most tests get a filter at rest from designed and measure it with
 * responseDb, which sends an impulse through process and reads the gain at one frequency. The
 * others move a setting and run enough samples for the ramp to end, or feed values that the filter
 * has to refuse or recover from.
 */
#include "dsp/BiquadFilter.h"

#include "AllocationCounter.h"
#include "ResponseMeasure.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using kestrel::BiquadFilter;

namespace
{
// Writes the fields directly and prepares afterwards, so the filter is designed for these values
// at once and no ramp is under way. The setters are left to the tests that want a ramp.
BiquadFilter designed (int type, double q, double gainDb, double hz, double rate = 48000.0)
{
    BiquadFilter f;
    f.type = type;
    f.frequencyHz = hz;
    f.qValue = q;
    f.gainValue = gainDb;
    f.prepare (rate, 0.01f);
    return f;
}

// Feeds the impulse into one channel and silence into the other, one sample per call. It advances
// the filter's state, and it expects settings at rest: a ramp still running would change the
// filter during the measurement.
double responseDb (BiquadFilter& f, double probeHz, int channel = 0)
{
    return velmora::test::gainDbFromImpulse ([&] (float x) {
        float pair[2] { 0.0f, 0.0f };
        pair[channel] = x;
        f.process (pair, pair + 1, 1);
        return pair[channel];
    }, probeHz, f.sampleRate);
}
} // namespace

struct BiquadPoint { int type; double q, gainDb, probeHz, expectedDb; };
class BiquadResponse : public ::testing::TestWithParam<BiquadPoint> {};

// Bilinear images of the analogue prototypes, 2 kHz at 48 kHz.
TEST_P (BiquadResponse, MatchesPrewarpedPrototype)
{
    // At its own frequency, type 0 has a gain equal to Q: 20·log10 (0.707) = -3.0116 dB and
    // 20·log10 (2.5) = 7.9588 dB, as in the table.
    const auto p = GetParam();
    auto f = designed (p.type, p.q, p.gainDb, 2000.0);
    EXPECT_NEAR (responseDb (f, p.probeHz, 0), p.expectedDb, 0.01);
    // Prepared afresh, then measured on channel 1, so both channels have to match the same table
    // value.
    f.prepare (48000.0, 0.01f);
    EXPECT_NEAR (responseDb (f, p.probeHz, 1), p.expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Table, BiquadResponse, ::testing::Values (
    BiquadPoint { 0, 0.707, 0, 2000, -3.0116 }, BiquadPoint { 0, 0.707, 0, 200, -0.0005 },
    BiquadPoint { 0, 0.707, 0, 8000, -25.6923 }, BiquadPoint { 0, 2.5, 0, 2000, 7.9588 },
    BiquadPoint { 1, 0.707, 0, 2000, -3.0116 }, BiquadPoint { 1, 0.707, 0, 500, -24.1925 },
    BiquadPoint { 2, 2.5, 0, 2000, 0.0 }, BiquadPoint { 2, 2.5, 0, 1000, -11.8371 },
    BiquadPoint { 3, 2.5, 0, 1900, -12.0038 },
    BiquadPoint { 4, 2.5, 12, 2000, 12.0 }, BiquadPoint { 4, 2.5, 12, 1000, 2.9507 },
    BiquadPoint { 4, 2.5, -9, 2000, -9.0 }, BiquadPoint { 4, 2.5, -9, 3000, -3.5434 },
    BiquadPoint { 5, 0.707, 6, 50, 6.0 }, BiquadPoint { 5, 0.707, 6, 2000, 3.9629 },
    BiquadPoint { 5, 0.707, -6, 50, -6.0 }, BiquadPoint { 5, 0.707, -6, 8000, -0.0348 },
    BiquadPoint { 6, 0.707, 6, 18000, 6.0 }, BiquadPoint { 6, 0.707, 6, 2000, 3.9629 },
    BiquadPoint { 6, 0.707, -6, 18000, -6.0 }, BiquadPoint { 6, 0.707, -6, 300, -0.0064 }));

// The centre of the null has no finite dB value to list in the table, so it is tested against an
// upper bound.
TEST (BiquadFilter, NotchNullsItsFrequency)
{
    auto f = designed (3, 2.5, 0.0, 2000.0);
    EXPECT_LT (responseDb (f, 2000.0), -60.0);
}

struct MaxFrequency { double rate, expected; };
class BiquadMaxFrequency : public ::testing::TestWithParam<MaxFrequency> {};

// The expected limits fit the smaller of 22000 and rate / 2 - 2: 32000 gives 15998, while 44100
// would give 22048 and so stays at 22000. The lower limit is 1 Hz.
TEST_P (BiquadMaxFrequency, ClampsRequests)
{
    BiquadFilter f;
    f.prepare (GetParam().rate, 0.01f);
    EXPECT_EQ (f.maxFrequency, GetParam().expected);
    f.setFrequency (1.0e6);
    EXPECT_EQ (f.frequencyHz, GetParam().expected);
    f.setFrequency (0.0);
    EXPECT_EQ (f.frequencyHz, 1.0);
    // The ramp runs in cycles per sample, so 1 Hz becomes 1 / rate.
    EXPECT_EQ (f.frequencyRamp.targetValue, 1.0 / GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P (Table, BiquadMaxFrequency, ::testing::Values (
    MaxFrequency { 44100.0, 22000.0 }, MaxFrequency { 32000.0, 15998.0 }, MaxFrequency { 96000.0, 22000.0 }));

struct QClamp { double requested, designed; };
class BiquadQClamp : public ::testing::TestWithParam<QClamp> {};

// q holds the value in use, limited to 0.1 to 10, while qValue keeps the request: 20 is stored as
// 20 but designed as 10. NaN is designed as 0.1.
TEST_P (BiquadQClamp, DesignsAndStoresTheClampedQ)
{
    auto f = designed (4, GetParam().requested, 6.0, 1000.0);
    EXPECT_EQ (f.q, GetParam().designed);
    // NaN doesn't compare equal to itself, so this check would fail for it even when the value is
    // kept.
    if (! std::isnan (GetParam().requested))
    {
        EXPECT_EQ (f.qValue, GetParam().requested);
    }
    // Exact equality with a filter that was asked for the limited Q directly shows that the
    // coefficients use it, not just the field.
    auto reference = designed (4, GetParam().designed, 6.0, 1000.0);
    EXPECT_EQ (f.b0[0], reference.b0[0]);
    EXPECT_EQ (f.a2[1], reference.a2[1]);
}

INSTANTIATE_TEST_SUITE_P (Table, BiquadQClamp, ::testing::Values (
    QClamp { 0.05, 0.1 }, QClamp { 20.0, 10.0 }, QClamp { 2.5, 2.5 }, QClamp { std::nan (""), 0.1 }));

// Covers three ways to pass-through: a peak with no gain, an unknown type designed without
// prepare, and one designed through prepare. The right input is the negated left, so swapped
// channels would show, and equality is exact.
TEST (BiquadFilter, PeakAtZeroDbAndUnknownTypePassTheSignal)
{
    auto peak = designed (4, 2.5, 0.0, 2000.0);
    BiquadFilter fresh;
    fresh.type = 7;
    fresh.design();
    auto unknown = designed (9, 2.5, 6.0, 2000.0); // prepare leaves pass-through, design keeps it
    juce::Random random (11);
    for (int i = 0; i < 2000; ++i)
    {
        const auto x = random.nextFloat() * 2.0f - 1.0f;
        for (auto* f : { &peak, &fresh, &unknown })
        {
            float l = x, r = -x;
            f->process (&l, &r, 1);
            ASSERT_EQ (l, x) << i;
            ASSERT_EQ (r, -x) << i;
        }
    }
}

TEST (BiquadFilter, UnknownTypeKeepsThePreviousCoefficients)
{
    auto f = designed (0, 0.707, 0.0, 2000.0);
    const auto b0 = f.b0[0];
    f.setType (7);
    // Starts a ramp so that the design is asked for again with the unknown type. The 600 samples
    // outlast the ramp of 479.
    f.setFrequency (500.0);
    std::vector<float> l (600, 0.0f), r (600, 0.0f);
    f.process (l.data(), r.data(), 600);
    EXPECT_EQ (f.b0[0], b0);
}

// The emphasis use: peak at 2 kHz, Q 2.5, gain raised to +12 dB over the ramp.
TEST (BiquadFilter, GainRampRedesignsUntilItRests)
{
    auto f = designed (4, 2.5, 0.0, 2000.0);
    f.setGainDb (12.0);
    // As a float, 0.01 is slightly below its decimal value, so the product falls just short of 480
    // and is cut to 479.
    EXPECT_EQ (f.gainRamp.stepsToTarget, 479); // floor (0.01f × 48000)
    std::vector<float> l (479, 0.0f), r (479, 0.0f);
    // Created after the vectors, so that only the process call is counted, redesigns included.
    velmora::test::AllocationCounter allocations;
    // Stops one step before the end: the gain must still be below 12 here and land exactly on it
    // with the next sample.
    f.process (l.data(), r.data(), 478);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_LT (f.gainDb, 12.0);
    f.process (l.data(), r.data(), 1);
    EXPECT_EQ (f.gainDb, 12.0);
    EXPECT_FALSE (f.gainRamp.isSmoothing());
    EXPECT_NEAR (responseDb (f, 2000.0), 12.0, 0.01);
}

TEST (BiquadFilter, FrequencyRampEndsOnTheRequestedFrequency)
{
    auto f = designed (4, 2.5, 9.0, 2000.0);
    f.setFrequency (500.0);
    std::vector<float> l (1000, 0.0f), r (1000, 0.0f);
    // 1000 samples are more than the ramp needs, so the frequency must have arrived exactly, not
    // just come close.
    f.process (l.data(), r.data(), 1000);
    EXPECT_EQ (f.normalisedFrequency, 500.0 / 48000.0);
    EXPECT_NEAR (responseDb (f, 500.0), 9.0, 0.01);
}

// In a recursive filter an infinity or NaN stays in the state unless it is cleared. After one bad
// sample, a constant 0.25 must come out as 0.25 again, since the peak at 2 kHz leaves DC
// unchanged.
TEST (BiquadFilter, RecoversFromANonFiniteSample)
{
    for (float bad : { std::numeric_limits<float>::infinity(), std::nanf ("") })
    {
        auto f = designed (4, 2.5, 12.0, 2000.0);
        float l = bad, r = 0.0f;
        f.process (&l, &r, 1);
        float last = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            float x = 0.25f, y = 0.25f;
            f.process (&x, &y, 1);
            last = x;
        }
        EXPECT_NEAR (last, 0.25f, 1.0e-4f);
    }
}

// After a good prepare, a bad rate must leave both the stored rate and the response as they were.
// By the limit in BiquadMaxFrequency, a rate of 4 would leave no frequency to use: 4 / 2 - 2 = 0.
TEST (BiquadFilter, UnusableRatesAreIgnored)
{
    for (double rate : { 0.0, -48000.0, 4.0, std::nan ("") })
    {
        auto f = designed (4, 2.5, 6.0, 2000.0);
        f.prepare (rate, 0.01f);
        EXPECT_EQ (f.sampleRate, 48000.0);
        EXPECT_NEAR (responseDb (f, 2000.0), 6.0, 0.01);
    }
}
