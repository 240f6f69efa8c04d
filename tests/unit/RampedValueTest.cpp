/*
 * Checks a value that moves to its target in equal steps, in a float and a double form. A test
 * sets the ramp length by sample rate and seconds, gives a target and then draws values one by
 * one. It compares the step count, the values on the way and the exact landing on the target.
 */
#include "dsp/RampedValue.h"

#include <gtest/gtest.h>

using kestrel::RampedDouble;
using kestrel::RampedValue;

namespace
{
// Advances the ramp it is given and returns the 1-based call that first yields the exact target
// with the ramp at rest, or -1 if the limit is reached. A ramp already at rest gives 1, not 0.
template <typename Ramp>
int stepsUntilTarget (Ramp& r, int limit = 100000)
{
    for (int i = 1; i <= limit; ++i)
        if (r.getNextValue() == r.targetValue && ! r.isSmoothing())
            return i;
    return -1;
}
} // namespace

TEST (RampedValue, ConstructedAtRestAtOneHundredth)
{
    RampedValue r;
    EXPECT_EQ (r.currentValue, 0.01f);
    EXPECT_EQ (r.targetValue, 0.01f);
    // The default length equals 0.01 seconds at 44100 Hz.
    EXPECT_EQ (r.stepsToTarget, 441);
    EXPECT_FALSE (r.isSmoothing());
    EXPECT_EQ (r.getNextValue(), 0.01f);
}

TEST (RampedValue, LastOf441StepsLandsExactlyOnTarget)
{
    RampedValue r;
    r.setTarget (1.0f);
    float previous = r.currentValue;
    // Makes 440 calls, one short of the full length. Rounding may carry the sum slightly past 1,
    // hence the small allowance; the last call must still give exactly 1.
    for (int i = 1; i < 441; ++i)
    {
        const auto v = r.getNextValue();
        EXPECT_GT (v, previous);
        EXPECT_LT (v, 1.0f + 1.0e-5f);
        previous = v;
    }
    EXPECT_TRUE (r.isSmoothing());
    EXPECT_EQ (r.getNextValue(), 1.0f);
    EXPECT_FALSE (r.isSmoothing());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (r.getNextValue(), 1.0f);
}

struct RampLength { double sampleRate, seconds; int steps; };
class RampedValueLength : public ::testing::TestWithParam<RampLength> {};

TEST_P (RampedValueLength, ReachesTargetAfterFloorOfTimeTimesRate)
{
    const auto p = GetParam();
    RampedValue r;
    r.reset (p.sampleRate, p.seconds);
    EXPECT_EQ (r.stepsToTarget, p.steps);
    r.setTarget (-3.0f);
    // Leaves out the INT_MAX row, which would take far too many calls to walk through.
    if (p.steps < 100000)
    {
        // With zero steps the first call already returns the target, so the helper reports 1.
        EXPECT_EQ (stepsUntilTarget (r), std::max (1, p.steps));
    }
}

// 44100 * 0.001 is 44.1 and gives 44. A zero, negative or NaN rate gives 0 steps, and a product
// too large for an int stops at INT_MAX.
INSTANTIATE_TEST_SUITE_P (Table, RampedValueLength, ::testing::Values (
    RampLength { 44100.0, 0.01, 441 }, RampLength { 48000.0, 0.01, 480 },
    RampLength { 96000.0, 0.01, 960 }, RampLength { 44100.0, 0.001, 44 },
    RampLength { 48000.0, 0.0, 0 }, RampLength { 0.0, 0.01, 0 },
    RampLength { -48000.0, 0.01, 0 }, RampLength { std::nan (""), 0.01, 0 },
    RampLength { 1.0e300, 1.0, INT_MAX }));

TEST (RampedValue, EqualTargetDoesNotRestartTheRamp)
{
    RampedValue r;
    r.setTarget (1.0f);
    for (int i = 0; i < 100; ++i)
        r.getNextValue();
    const auto countdown = r.countdown;
    r.setTarget (1.0f);
    EXPECT_EQ (r.countdown, countdown);
}

TEST (RampedValue, ZeroStepsJumpsAtOnce)
{
    RampedValue r;
    r.reset (44100.0, 0.0);
    r.setTarget (0.7f);
    EXPECT_EQ (r.currentValue, 0.7f);
    EXPECT_FALSE (r.isSmoothing());
    EXPECT_EQ (r.getNextValue(), 0.7f);
}

TEST (RampedValue, ResetStopsARunningRampAtItsTarget)
{
    RampedValue r;
    r.setTarget (1.0f);
    r.getNextValue();
    r.reset (48000.0, 0.01);
    // The reset finishes the ramp by jumping to the target; it does not stay at the value reached
    // after one step.
    EXPECT_EQ (r.currentValue, 1.0f);
    EXPECT_FALSE (r.isSmoothing());
    EXPECT_EQ (r.countdown, -1);
}

TEST (RampedValue, RetargetMidwayRampsFromThePresentValue)
{
    RampedValue r;
    r.reset (1000.0, 0.01); // 10 steps
    r.setCurrentAndTargetValue (0.0f);
    r.setTarget (1.0f);
    for (int i = 0; i < 5; ++i)
        r.getNextValue();
    r.setTarget (0.0f);
    // Five steps of 0.1 lead to 0.5. The new ramp again takes 10 steps, now of 0.05, so the first
    // gives 0.45 and 9 remain.
    EXPECT_NEAR (r.getNextValue(), 0.45f, 1.0e-6f);
    EXPECT_EQ (stepsUntilTarget (r), 9);
}

TEST (RampedDouble, HoldsDoublePrecisionSteps)
{
    RampedDouble r;
    r.reset (44100.0, 0.01);
    r.setCurrentAndTargetValue (0.4999);
    // One step is about 2.3e-15, far below what a float can resolve near 0.5, so a ramp computed
    // in float would not move at all.
    r.setTarget (0.4999 + 1.0e-12);
    EXPECT_GT (r.getNextValue(), 0.4999);
    EXPECT_EQ (stepsUntilTarget (r), 440);
    EXPECT_EQ (r.currentValue, 0.4999 + 1.0e-12);
}
