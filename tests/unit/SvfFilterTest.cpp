/*
 * Checks a state-variable filter against known gains in dB, then its cutoff ramp, its limits and
 * its recovery from bad input. The response tests build a settled filter with fixedFilter, and
 * responseDb sends an impulse through it to read the gain at one frequency. The ramp tests aim the
 * cutoff, process an exact number of samples and read the filter's public fields. A field written
 * directly, such as gain, takes effect in the coefficients only after updateCoefficients, so each
 * such test calls it before measuring.
 */
#include "dsp/SvfFilter.h"

#include "AllocationCounter.h"
#include "ResponseMeasure.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using kestrel::SvfFilter;
using velmora::test::gainDbFromImpulse;

namespace
{
// Returns a filter already at rest on its settings. The rate comes first because it sets
// maxCutoff, which limits the cutoff that follows. The immediate setters skip the ramps, so the
// response doesn't drift while it is measured.
SvfFilter fixedFilter (int mode, float resonance, float hz, double rate)
{
    SvfFilter f;
    f.setSampleRate (rate);
    f.reset();
    f.mode = mode;
    f.setCutoffImmediate (hz);
    f.setResonanceImmediate (resonance);
    f.updateCoefficients();
    return f;
}

// Reads the probe frequency against the filter's own sampleRate. The filter is taken by reference,
// so the impulse leaves its tail in that channel's history; a second measurement on the same
// channel needs a reset first.
double responseDb (SvfFilter& f, double probeHz, int channel = 0)
{
    return gainDbFromImpulse ([&] (float x) { return f.processSample (&x, channel); }, probeHz, f.sampleRate);
}
} // namespace

struct SvfPoint { int mode; float resonance; double probeHz, expectedDb; };
class SvfResponse : public ::testing::TestWithParam<SvfPoint> {};

// Bilinear images of the analogue prototypes, cutoff 1 kHz at 48 kHz; Q = 1 / (2 (1 - res)).
TEST_P (SvfResponse, MatchesPrewarpedPrototype)
{
    const auto p = GetParam();
    auto f = fixedFilter (p.mode, p.resonance, 1000.0f, 48000.0);
    // Set after fixedFilter has computed its coefficients, hence the second update. At the cutoff
    // mode 4 reaches 1 + gain = 4, which is 12.0412 dB.
    f.gain = 3.0f; // mode 4 only
    f.updateCoefficients();
    EXPECT_NEAR (responseDb (f, p.probeHz), p.expectedDb, 0.01);
}

// Frequencies are compared after warping by tan (pi f / fs). For mode 0 at 4 kHz the ratio to the
// cutoff is 0.26795 / 0.06554 = 4.088 rather than 4, which with Q 1 gives -24.2095 dB.
INSTANTIATE_TEST_SUITE_P (Table, SvfResponse, ::testing::Values (
    SvfPoint { 0, 0.5f, 100.0, 0.0431 }, SvfPoint { 0, 0.5f, 1000.0, 0.0 },
    SvfPoint { 0, 0.5f, 4000.0, -24.2095 }, SvfPoint { 0, 0.5f, 20000.0, -70.2154 },
    SvfPoint { 0, 0.9f, 1000.0, 13.9794 }, SvfPoint { 0, 0.0f, 1000.0, -6.0206 },
    SvfPoint { 0, 0.0f, 300.0, -0.7467 },
    SvfPoint { 1, 0.5f, 1000.0, 0.0 }, SvfPoint { 1, 0.5f, 250.0, -11.7913 },
    SvfPoint { 2, 0.5f, 1000.0, 0.0 }, SvfPoint { 2, 0.5f, 100.0, -39.9815 },
    SvfPoint { 2, 0.9f, 1000.0, 13.9794 },
    SvfPoint { 3, 0.5f, 1000.0, 0.0 }, SvfPoint { 3, 0.5f, 3000.0, -9.2005 },
    SvfPoint { 4, 0.5f, 1000.0, 12.0412 }, SvfPoint { 4, 0.5f, 3000.0, 4.4765 },
    SvfPoint { 5, 0.5f, 500.0, -1.5922 }, SvfPoint { 5, 0.9f, 900.0, -2.7712 },
    SvfPoint { 6, 0.5f, 300.0, 0.0 }, SvfPoint { 6, 0.5f, 1000.0, 0.0 }, SvfPoint { 6, 0.9f, 9000.0, 0.0 },
    SvfPoint { 7, 0.5f, 1000.0, 6.0206 }, SvfPoint { 7, 0.5f, 100.0, 0.1293 }));

class SvfNotch : public ::testing::TestWithParam<float> {};

TEST_P (SvfNotch, NullsTheCutoffForAnyResonanceBelowOne)
{
    // An ideal notch has no finite value in dB at its centre, so the test asks for a bound instead
    // of a number.
    auto f = fixedFilter (5, GetParam(), 1000.0f, 48000.0);
    EXPECT_LT (responseDb (f, 1000.0), -60.0);
}

INSTANTIATE_TEST_SUITE_P (Table, SvfNotch, ::testing::Values (0.0f, 0.3f, 0.5f, 0.9f));

TEST (SvfFilter, AllPassIsFlatWithinTenThousandthDb)
{
    auto f = fixedFilter (6, 0.7f, 2500.0f, 44100.0);
    for (double hz : { 20.0, 440.0, 2500.0, 7000.0, 15000.0, 21000.0 })
    {
        // Each probe sends a new impulse through channel 0; without the reset the tail of the
        // previous one would be added to it.
        f.reset();
        f.updateCoefficients();
        EXPECT_NEAR (responseDb (f, hz), 0.0, 1.0e-4) << hz;
    }
}

// The expected values follow the smaller of 22000 and half the rate minus 1: 32000 gives 15999,
// while 44100 would give 22049 and is held at 22000.
struct MaxCutoff { double rate; float expected; };
class SvfMaxCutoff : public ::testing::TestWithParam<MaxCutoff> {};

TEST_P (SvfMaxCutoff, ClampsRequestsToTheRange)
{
    SvfFilter f;
    f.setSampleRate (GetParam().rate);
    EXPECT_EQ (f.maxCutoff, GetParam().expected);
    // setCutoff only aims the ramp, so the limit shows in targetValue; setCutoffImmediate below
    // shows in cutoff itself.
    f.setCutoff (30000.0f);
    EXPECT_EQ (f.cutoffRamp.targetValue, GetParam().expected);
    f.setCutoff (0.5f);
    EXPECT_EQ (f.cutoffRamp.targetValue, 1.0f);
    // NaN must end at the lower limit of 1 Hz, since a NaN cutoff would spread to the
    // coefficients.
    f.setCutoffImmediate (std::nanf (""));
    EXPECT_EQ (f.cutoff, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, SvfMaxCutoff, ::testing::Values (
    MaxCutoff { 44100.0, 22000.0f }, MaxCutoff { 32000.0, 15999.0f },
    MaxCutoff { 22050.0, 11024.0f }, MaxCutoff { 192000.0, 22000.0f }));

TEST (SvfFilter, SameRateChangesNothingNotEvenARunningRamp)
{
    SvfFilter f;
    f.setCutoff (20000.0f);
    // 44100 is the rate a new filter already has, so this call must leave the ramp running. The
    // cutoff still reads 1000 because no sample has been processed.
    f.setSampleRate (44100.0);
    EXPECT_TRUE (f.cutoffRamp.isSmoothing());
    EXPECT_EQ (f.cutoff, 1000.0f);
}

// What the processor's input filters do: the constructor's setCutoff ramps from 0.01 Hz, and
// a new rate ends the ramp at once.
TEST (SvfFilter, NewRateEndsTheConstructorRamp)
{
    SvfFilter f;
    f.setCutoff (20000.0f);
    EXPECT_EQ (f.cutoffRamp.currentValue, 0.01f);
    f.setSampleRate (32000.0);
    EXPECT_FALSE (f.cutoffRamp.isSmoothing());
    EXPECT_EQ (f.cutoff, 15999.0f);
    EXPECT_EQ (f.cutoffRamp.currentValue, 15999.0f);
}

// The resonance ramp is never aimed by the processor: its default 0.01 is what is reached,
// so the input low-pass has Q = 1 / 1.98 (-5.93 dB at the cutoff), not the constructed Q 1.
TEST (SvfFilter, InputFilterReachesTheDefaultRampResonance)
{
    SvfFilter f;
    f.setCutoff (20000.0f);
    f.setSampleRate (48000.0);
    f.setCutoff (1000.0f);
    // 479 samples are the whole ramp at 48 kHz. Silence moves the ramps on without putting a
    // signal into the histories, so the impulse measurements below need no reset.
    std::vector<float> l (479, 0.0f), r (479, 0.0f);
    f.processStereo (l.data(), r.data(), 479);
    EXPECT_FALSE (f.cutoffRamp.isSmoothing());
    EXPECT_EQ (f.cutoff, 1000.0f);
    EXPECT_NEAR (f.q, 0.50505f, 1.0e-5f);
    EXPECT_NEAR (responseDb (f, 1000.0), -5.9333, 0.01);
    // Channel 1 keeps its own history, so the impulse just sent through channel 0 doesn't reach
    // this reading.
    EXPECT_NEAR (responseDb (f, 5000.0, 1), -28.8760, 0.01);
}

// rampSeconds is the float 0.01 (0.0099999998), so the ramp is floor(479.99999) = 479 steps.
TEST (SvfFilter, CutoffSweepsOverTheRampTimeThenHolds)
{
    auto f = fixedFilter (0, 0.5f, 1000.0f, 48000.0);
    EXPECT_EQ (f.cutoffRamp.stepsToTarget, 479);
    f.setCutoff (2000.0f);
    std::vector<float> l (478, 0.0f), r (478, 0.0f);
    f.processStereo (l.data(), r.data(), 478);
    EXPECT_TRUE (f.cutoffRamp.isSmoothing());
    // With 478 of 479 steps done, a linear or a geometric sweep would be within 3 Hz of the
    // target, so 1990 fits either. The exact value is due only on the last step.
    EXPECT_GT (f.cutoff, 1990.0f);
    const auto gBefore = f.g;
    f.processStereo (l.data(), r.data(), 1);
    EXPECT_EQ (f.cutoff, 2000.0f);
    EXPECT_GT (f.g, gBefore);
    const auto settled = f.g;
    f.processStereo (l.data(), r.data(), 100);
    EXPECT_EQ (f.g, settled);
}

TEST (SvfFilter, StereoBlockMatchesSmoothedSamples)
{
    auto a = fixedFilter (0, 0.5f, 300.0f, 44100.0);
    // The copy starts from the same state, so any difference at the end comes from the two ways of
    // processing. 1001 samples outlast the ramp of about 441 steps and cover both the moving and
    // the settled part.
    auto b = a;
    a.setCutoff (5000.0f);
    b.setCutoff (5000.0f);
    std::vector<float> l (1001), r (1001);
    juce::Random random (3);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() - 0.5f;
        r[i] = random.nextFloat() - 0.5f;
    }
    // Copied before processStereo overwrites l and r in place.
    auto l2 = l, r2 = r;
    // Created after the buffers, so that their own allocations aren't counted.
    velmora::test::AllocationCounter allocations;
    a.processStereo (l.data(), r.data(), (int) l.size());
    EXPECT_EQ (allocations.count(), 0);
    for (size_t i = 0; i < l2.size(); ++i)
    {
        const auto y0 = b.processSampleSmoothed (&l2[i], 0);
        const auto y1 = b.processSampleSmoothed (&r2[i], 1);
        ASSERT_EQ (l[i], y0) << i;
        ASSERT_EQ (r[i], y1) << i;
    }
}

TEST (SvfFilter, ResonanceLimits)
{
    SvfFilter f;
    // r behaves as 1 - resonance and q as 1 / (2 r): resonance 1 gives r 0 and an infinite q, yet
    // r stays finite. A negative resonance is held at 0, giving r 1 and q 0.5.
    f.setResonanceImmediate (1.0f);
    f.updateCoefficients();
    EXPECT_TRUE (std::isinf (f.q));
    EXPECT_EQ (f.r, 0.0f);
    f.setResonanceImmediate (-2.0f);
    f.updateCoefficients();
    EXPECT_EQ (f.q, 0.5f);
    EXPECT_EQ (f.r, 1.0f);
}

TEST (SvfFilter, ModeOutsideTheTableIsSilent)
{
    // The modes run from 0 to 7, so -1 and 8 are the nearest values outside.
    for (int mode : { -1, 8, 99 })
    {
        auto f = fixedFilter (mode, 0.5f, 1000.0f, 48000.0);
        float x = 0.8f;
        EXPECT_EQ (f.processSample (&x, 0), 0.0f);
    }
}

// One inf or NaN must not leave the filter stuck on NaN.
TEST (SvfFilter, RecoversFromANonFiniteSample)
{
    for (float bad : { std::numeric_limits<float>::infinity(), std::nanf ("") })
    {
        auto f = fixedFilter (0, 0.5f, 1000.0f, 48000.0);
        f.processSample (&bad, 1);
        float x = 0.5f;
        f.processSample (&x, 1);
        float last = 0.0f;
        // Long enough for the low-pass to settle on a constant input, which it passes at gain 1. A
        // NaN kept in the history would feed back into each later output.
        for (int i = 0; i < 10000; ++i)
            last = f.processSample (&x, 1);
        EXPECT_NEAR (last, 0.5f, 1.0e-4f);
    }
}

TEST (SvfFilter, RateBelowUseIsIgnored)
{
    // A rate of 2 would put the upper cutoff limit at 2 / 2 - 1 = 0, below the lower limit of 1.
    // NaN needs its own row because ordered comparisons with it are false.
    for (double rate : { 0.0, -44100.0, 2.0, std::nan ("") })
    {
        auto f = fixedFilter (0, 0.5f, 1000.0f, 48000.0);
        f.setSampleRate (rate);
        EXPECT_EQ (f.sampleRate, 48000.0);
        EXPECT_TRUE (std::isfinite (f.g));
    }
}

TEST (SvfFilter, RangeMaps)
{
    // Halfway on a logarithmic range is the geometric mean: sqrt (20 * 20000) = 632.456.
    EXPECT_NEAR (SvfFilter::mapLogarithmic (0.5f, 20.0f, 20000.0f), 632.456f, 0.01f);
    EXPECT_NEAR (SvfFilter::mapLogarithmic (1.0f, 20.0f, 20000.0f), 20000.0f, 0.02f);
    EXPECT_FLOAT_EQ (SvfFilter::mapLinear (0.25f, 0.0f, 1.0f, 10.0f, 20.0f), 12.5f);
}
