/*
 * Checks the stereo compressor against numbers worked out by hand: detector coefficients, the
 * static gain curve, the make-up ramp and recovery from bad input. Most tests get their compressor
 * from processorCompressor, and several run it to a steady state with settledGain, so that attack
 * and release no longer affect the result. The make-up gain is part of the measured output, so
 * tests of the curve keep it at 1.
 */
#include "dsp/SimpleComp.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using chunkware_simple::SimpleComp;

namespace
{
// Set up as the processor does in prepareToPlay, with "Compress" c.
SimpleComp processorCompressor (double rate, float compress)
{
    SimpleComp c;
    // The rate comes first because setting it ends a make-up ramp in progress; after setTarget it
    // would jump straight to the target.
    c.setSampleRate (rate);
    c.setRatio (0.4942);
    c.setAttack (10.0);
    c.setRelease (120.0);
    c.setThreshold (-50.0 * compress);
    // A compress of 0.5 gives a threshold of -25 dB and a make-up gain of 1 + 2 × 0.25 = 1.5.
    c.makeupGain.setTarget (1.0f + 2.0f * compress * compress);
    return c;
}

// The gain on a steady level after the envelope has settled.
double settledGain (SimpleComp& c, float level, int samples)
{
    float l = level, r = level;
    for (int i = 0; i < samples; ++i)
    {
        // Samples are processed in place, so the input is loaded again each time; otherwise the
        // gain would pile up from sample to sample.
        l = level;
        r = level;
        c.processStereoSample (&l, &r);
    }
    // Only the last sample counts. Silence has no measurable gain and returns 0 instead of
    // dividing by zero.
    return level != 0.0f ? (double) l / level : 0.0;
}
} // namespace

struct Coefficient { double ms, rate, expected; };
class CompressorCoefficient : public ::testing::TestWithParam<Coefficient> {};

TEST_P (CompressorCoefficient, IsExpOfMinusOneOverTheTimeInSamples)
{
    chunkware_simple::EnvelopeDetector d (GetParam().ms, GetParam().rate);
    EXPECT_NEAR (d.getCoefficient(), GetParam().expected, 5.0e-7);
}

// 10 ms at 44100 Hz is 441 samples, and exp (-1 / 441) = 0.997735. A zero time, or a rate of zero
// or less, must give 0, which means no smoothing; the bare formula would exceed 1 for a negative
// rate and make the envelope grow.
INSTANTIATE_TEST_SUITE_P (Table, CompressorCoefficient, ::testing::Values (
    Coefficient { 10.0, 44100.0, 0.997735 }, Coefficient { 120.0, 44100.0, 0.999811 },
    Coefficient { 10.0, 48000.0, 0.997919 }, Coefficient { 0.0, 44100.0, 0.0 },
    Coefficient { 10.0, -44100.0, 0.0 }, Coefficient { 10.0, 0.0, 0.0 }));

TEST (SimpleComp, ConstructedWithFastAttackAndSlowRelease)
{
    SimpleComp c;
    EXPECT_EQ (c.getAttack(), 0.05);
    EXPECT_EQ (c.getRelease(), 500.0);
    EXPECT_EQ (c.getSampleRate(), 44100.0);
    // A ratio of 1 makes the factor (ratio - 1) zero, so a new compressor changes no levels until
    // it is set up.
    EXPECT_EQ (c.getRatio(), 1.0);
    EXPECT_EQ (c.envelopeDb, 1.0e-25);
    EXPECT_EQ (c.makeupGain.currentValue, 1.0f);
}

// The knee floor: silence passes as 2.5 dB, so the steady gain is 10^(2.5 (0.4942 - 1) / 20).
TEST (SimpleComp, SilenceSettlesAtTheKneeFloorGain)
{
    // Silence lies below both thresholds, 0 and -25 dB, so the floor must come out the same.
    for (float compress : { 0.0f, 0.5f })
    {
        auto c = processorCompressor (44100.0, compress);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 44100 * 2; ++i)
            c.processStereoSample (&l, &r);
        // The last factor is ln 10 / 20, which turns decibels into a natural exponent: 2.5 ×
        // -0.5058 = -1.2645 dB, or 0.86452.
        const auto gain = std::exp ((c.envelopeDb - 1.0e-25) * (0.4942 - 1.0) * 0.11512925464970228);
        EXPECT_NEAR (c.envelopeDb, 2.5, 1.0e-9);
        EXPECT_NEAR (gain, 0.864520, 1.0e-6);
        // Only here is the make-up gain 1; at 0.5 it would multiply the measured output by 1.5.
        if (compress == 0.0f)
        {
            EXPECT_NEAR (settledGain (c, 1.0e-6f, 10), 0.864520, 1.0e-6); // at -120 dB: still the floor
        }
    }
}

struct StaticPoint { double thresholdDb, inputDb, expectedGainDb; };
class CompressorStaticCurve : public ::testing::TestWithParam<StaticPoint> {};

// over = input - threshold, at least 0; up to 10 dB the knee gives 0.5 (over + 10)² / 20;
// gain = over' × (ratio - 1) dB with ratio 0.4942.
TEST_P (CompressorStaticCurve, SettledGainOnASteadyLevel)
{
    const auto p = GetParam();
    auto c = processorCompressor (48000.0, 0.0f);
    c.setThreshold (p.thresholdDb);
    const auto level = (float) std::pow (10.0, p.inputDb / 20.0);
    EXPECT_NEAR (20.0 * std::log10 (settledGain (c, level, 48000 * 3)), p.expectedGainDb, 1.0e-4);
}

// With threshold -20 and input -15, over is 5, the knee gives 0.5 × 15² / 20 = 5.625, and times
// -0.5058 that is -2.845125 dB. At 10 over the knee gives 10, so the two parts of the curve meet
// without a step.
INSTANTIATE_TEST_SUITE_P (Table, CompressorStaticCurve, ::testing::Values (
    StaticPoint { -20.0, -40.0, -1.2645 }, StaticPoint { -20.0, -20.0, -1.2645 },
    StaticPoint { -20.0, -15.0, -2.845125 }, StaticPoint { -20.0, -10.0, -5.058 }, // over 10 stays 10
    StaticPoint { -30.0, -10.0, -10.116 }, StaticPoint { -50.0, -6.0, -22.2552 }));

TEST (SimpleComp, TheLouderChannelDrivesBoth)
{
    auto c = processorCompressor (44100.0, 1.0f);
    // Skips the ramp towards 3, so the output shows the compression alone.
    c.makeupGain.setCurrentAndTargetValue (1.0f);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        l = 0.5f;
        r = 0.01f;
        c.processStereoSample (&l, &r);
    }
    EXPECT_NEAR (r / 0.01f, l / 0.5f, 1.0e-6f);
    // The left channel is about 44 dB over the threshold, which gives a gain near 0.08. The right
    // one alone, 10 dB over, would only fall to about 0.56.
    EXPECT_LT (r / 0.01f, 0.1f);
}

TEST (SimpleComp, NewRateKeepsTheEnvelopeAndEndsTheMakeUpRamp)
{
    auto c = processorCompressor (44100.0, 0.5f);
    EXPECT_TRUE (c.makeupGain.isSmoothing());
    float l = 0.3f, r = 0.3f;
    c.processStereoSample (&l, &r);
    const auto envelope = c.envelopeDb;
    c.setSampleRate (96000.0);
    EXPECT_EQ (c.envelopeDb, envelope);
    EXPECT_FALSE (c.makeupGain.isSmoothing());
    EXPECT_EQ (c.makeupGain.currentValue, 1.5f);
    // 10 ms at the new rate: 96000 × 0.01 = 960 steps for the next ramp.
    EXPECT_EQ (c.makeupGain.stepsToTarget, 960);
    EXPECT_NEAR (c.attack.getCoefficient(), std::exp (-1000.0 / (10.0 * 96000.0)), 1.0e-15);
}

TEST (SimpleComp, MakeUpGainRampsOverTenMs)
{
    auto c = processorCompressor (48000.0, 1.0f); // make-up 3
    c.envelopeDb = 0.0;
    c.setThreshold (1000.0); // nothing over: the knee floor only
    float l = 0.0f, r = 0.0f;
    // The ramp takes 480 samples at 48000 Hz. After 479 it must still be moving, and one more must
    // land exactly on the target.
    for (int i = 0; i < 479; ++i)
        c.processStereoSample (&l, &r);
    EXPECT_TRUE (c.makeupGain.isSmoothing());
    c.processStereoSample (&l, &r);
    EXPECT_EQ (c.makeupGain.currentValue, 3.0f);
}

// One inf or NaN would leave the envelope at inf (or NaN) and the wet path silent for good.
class CompressorNonFinite : public ::testing::TestWithParam<float> {};

TEST_P (CompressorNonFinite, EnvelopeRecovers)
{
    auto c = processorCompressor (44100.0, 0.3f);
    float l = GetParam(), r = 0.2f;
    c.processStereoSample (&l, &r);
    EXPECT_TRUE (std::isfinite (c.envelopeDb));
    velmora::test::AllocationCounter allocations;
    const auto gain = settledGain (c, 0.001f, 44100 * 2);
    EXPECT_EQ (allocations.count(), 0);
    // The level of -60 dB is below the -15 dB threshold, so what remains is the floor gain times
    // the make-up gain 1 + 2 × 0.3² = 1.18.
    EXPECT_NEAR (gain, 0.864520 * (1.0 + 2.0 * 0.09), 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Table, CompressorNonFinite, ::testing::Values (
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::nanf ("")));
