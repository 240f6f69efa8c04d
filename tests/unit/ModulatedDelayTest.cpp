/*
 * Checks the modulated stereo delay one sample at a time: the range of its sweep, its behaviour
 * when disabled, its interpolation and its reads at extreme settings. processSample replaces the
 * two samples in place and updates delaySamples, which the tests read after the call.
 */
#include "dsp/ModulatedDelay.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using kestrel::ModulatedDelay;

namespace
{
ModulatedDelay prepared (double rate)
{
    ModulatedDelay m;
    m.prepare (rate);
    return m;
}
} // namespace

TEST (ModulatedDelay, SweepsBetweenThreeAndSevenPointFourSamples)
{
    auto m = prepared (44100.0);
    EXPECT_EQ (m.maxSweep, 88);
    float lo = 1.0e9f, hi = -1.0e9f;
    for (int i = 0; i < 44100 * 4; ++i)
    {
        float l = 0.0f, r = 0.0f;
        m.processSample (&l, &r);
        // Leaves the first 4410 samples, a tenth of a second, out of the extremes. The checks
        // below bound each extreme on both sides, so a sweep that is too narrow fails as well as
        // one that is too wide.
        if (i > 4410)
        {
            lo = std::min (lo, m.delaySamples);
            hi = std::max (hi, m.delaySamples);
        }
    }
    EXPECT_GE (lo, 3.0f);
    EXPECT_LT (lo, 3.05f);
    EXPECT_LE (hi, 7.4f + 1.0e-4f);
    EXPECT_GT (hi, 7.3f);
}

TEST (ModulatedDelay, DisabledPassesTheSignalAndKeepsItsLinesFilled)
{
    auto m = prepared (48000.0);
    // Sets the value without a ramp, so the exact comparison holds from the first sample.
    m.enable.setCurrentAndTargetValue (0.0f);
    std::vector<float> in (1000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin ((float) i * 0.05f);
    for (size_t i = 0; i < 500; ++i)
    {
        float l = in[i], r = -in[i];
        m.processSample (&l, &r);
        ASSERT_EQ (l, in[i]);
        ASSERT_EQ (r, -in[i]);
    }
    // Enabled again: the output is the input a few samples late, without a gap of silence.
    m.enable.setCurrentAndTargetValue (1.0f);
    // The index runs on from 500, so the sine continues over the switch. Lines left unfilled while
    // disabled would give silence here and miss the reference.
    for (size_t i = 500; i < 1000; ++i)
    {
        float l = in[i], r = -in[i];
        // Has to precede the reference, which uses the delay this call has just set.
        m.processSample (&l, &r);
        // the Hermite segment starts one entry past t: the delay is D from the present input
        const auto ref = std::sin (((float) i - m.delaySamples) * 0.05f);
        ASSERT_NEAR (l, ref, 2.0e-3f) << i;
        ASSERT_NEAR (r, -ref, 2.0e-3f) << i;
    }
}

TEST (ModulatedDelay, ConstantInputStaysConstant)
{
    auto m = prepared (48000.0);
    for (int i = 0; i < 5000; ++i)
    {
        float l = 0.5f, r = -0.25f;
        m.processSample (&l, &r);
        // By then the 400-sample lines no longer hold their initial contents in the range being
        // read. A constant must come out unchanged at any fractional position.
        if (i > 400)
        {
            ASSERT_FLOAT_EQ (l, 0.5f) << i;
            ASSERT_FLOAT_EQ (r, -0.25f) << i;
        }
    }
}

// Very high rates or an enable above 1 sweep further back than the 400-sample lines hold.
struct FarSweep { double sampleRate; float enable; };
class ModulatedDelayFarSweep : public ::testing::TestWithParam<FarSweep> {};

TEST_P (ModulatedDelayFarSweep, ReadsStayInsideTheLines)
{
    auto m = prepared (GetParam().sampleRate);
    m.enable.setCurrentAndTargetValue (GetParam().enable);
    velmora::test::AllocationCounter allocations;
    for (int i = 0; i < 20000; ++i)
    {
        float l = std::sin ((float) i * 0.01f), r = 0.5f;
        m.processSample (&l, &r);
        // The margin over the sine's peak of 1 allows for interpolation overshoot; values from
        // outside the lines could be anything.
        ASSERT_LE (std::abs (l), 1.3f) << i;
        ASSERT_LE (std::abs (r), 0.51f) << i;
    }
    EXPECT_EQ (allocations.count(), 0);
}

// The rows push the sweep by a large enable, by a very high rate, and in the opposite direction by
// a negative enable.
INSTANTIATE_TEST_SUITE_P (Table, ModulatedDelayFarSweep, ::testing::Values (
    FarSweep { 48000.0, 200.0f }, FarSweep { 9.6e6, 1.0f }, FarSweep { 44100.0, -50.0f }));
