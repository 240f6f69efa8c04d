/*
 * Checks a linear gain ramp that is multiplied into a buffer sample by sample. prepareFadeRamps
 * derives the step from rate and time and puts four ramps at rest, start sends a ramp off from its
 * opposite end, and process applies the gain before moving it on. The first sample after start
 * therefore still has the starting gain. The state stays in the ramp between calls, so a finished
 * ramp goes on scaling by its resting gain.
 */
#include "dsp/FadeRamp.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

using kestrel::FadeRamp;

namespace
{
juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, n);
    return b;
}
} // namespace

TEST (FadeRamp, PrepareBuildsRestingCrossFadeSet)
{
    FadeRamp ramps[4];
    // Set before the call because a fade-out ramp is left resting at its own floor, 0.25 here,
    // where ramp 2 rests at 0.
    ramps[3].floor = 0.25f;
    kestrel::prepareFadeRamps (ramps, 48000.0, 20.0);
    for (int i = 0; i < 4; ++i)
    {
        // 20 ms at 48000 Hz are 960 samples, so full travel takes 960 steps.
        EXPECT_FLOAT_EQ (ramps[i].step, 1.0f / 960.0f);
        EXPECT_EQ (ramps[i].fadingOut, i >= 2 ? 1 : 0);
        EXPECT_FALSE (ramps[i].isRunning());
    }
    EXPECT_EQ (ramps[0].gain, 1.0f);
    EXPECT_EQ (ramps[2].gain, 0.0f);
    EXPECT_EQ (ramps[3].gain, 0.25f);
    EXPECT_EQ (ramps[3].floor, 0.25f);
}

TEST (FadeRamp, PrepareWithSeparateRamps)
{
    FadeRamp a, b, c, d;
    kestrel::prepareFadeRamps ({ &a, &b, &c, &d }, 44100.0, 10.0);
    EXPECT_FLOAT_EQ (a.step, 1.0f / 441.0f);
    EXPECT_EQ (b.fadingOut, 0);
    EXPECT_EQ (c.fadingOut, 1);
    EXPECT_EQ (d.gain, 0.0f);
}

struct BadRate { double sampleRate, ms; };
class FadeRampBadRate : public ::testing::TestWithParam<BadRate> {};

// A non-positive rate or time must not give a ramp that never ends or grows the gain.
TEST_P (FadeRampBadRate, FadesAtOnce)
{
    FadeRamp ramps[4];
    kestrel::prepareFadeRamps (ramps, GetParam().sampleRate, GetParam().ms);
    // A step of 1 covers the whole range at once: the first sample passes at 1 and the next is
    // already 0.
    EXPECT_EQ (ramps[2].step, 1.0f);
    ramps[2].start();
    auto b = ones (1, 4);
    ramps[2].process (b, 4);
    EXPECT_EQ (b.getSample (0, 0), 1.0f);
    EXPECT_EQ (b.getSample (0, 1), 0.0f);
    EXPECT_FALSE (ramps[2].isRunning());
}

// NaN has a row of its own because every ordering comparison with it is false, so a plain test for
// rate <= 0 would let it through.
INSTANTIATE_TEST_SUITE_P (Table, FadeRampBadRate, ::testing::Values (
    BadRate { 0.0, 20.0 }, BadRate { -48000.0, 20.0 }, BadRate { 48000.0, 0.0 },
    BadRate { 48000.0, -5.0 }, BadRate { std::nan (""), 20.0 }));

TEST (FadeRamp, FadeOutReachesSilenceAfter960Samples)
{
    FadeRamp ramps[4];
    kestrel::prepareFadeRamps (ramps, 48000.0, 20.0);
    auto& out = ramps[2];
    out.start();
    EXPECT_TRUE (out.isRunning());

    auto b = ones (2, 1200);
    out.process (b, 1200);
    EXPECT_EQ (b.getSample (0, 0), 1.0f);
    // Half of 960 steps leaves half the gain. Reading channel 1 also shows that the channels share
    // one ramp; a gain that moved on once per channel would be lower here.
    EXPECT_NEAR (b.getSample (1, 480), 0.5f, 1.0e-4f);
    // Float accumulation leaves a few millionths at sample 960; silence from 961 on.
    EXPECT_LT (b.getSample (0, 960), 1.0e-4f);
    for (int i = 961; i < 1200; ++i)
        ASSERT_EQ (b.getSample (0, i), 0.0f) << i;
    EXPECT_FALSE (out.isRunning());

    // At rest it keeps scaling by the floor.
    auto more = ones (2, 16);
    out.process (more, 16);
    EXPECT_EQ (more.getMagnitude (0, 16), 0.0f);
}

TEST (FadeRamp, FadeOutNeverScalesBelowItsFloor)
{
    FadeRamp r;
    r.step = 0.3f;
    r.floor = 0.2f;
    r.fadingOut = 1;
    r.start();
    auto b = ones (2, 8);
    // The gain runs 1, 0.7, 0.4 and would then be 0.1, so the floor of 0.2 takes over from sample
    // 3.
    r.process (b, 8);
    EXPECT_NEAR (b.getSample (0, 1), 0.7f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (0, 2), 0.4f, 1.0e-6f);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ (b.getSample (1, i), 0.2f) << i;
    EXPECT_LT (r.gain, 0.2f); // stored one step below the floor
    EXPECT_FALSE (r.isRunning());
}

TEST (FadeRamp, FadeInRisesThenLeavesSamplesUnchanged)
{
    FadeRamp r;
    // A quarter is exact in binary, so the expected gains can be compared without a tolerance.
    r.step = 0.25f;
    r.start();
    EXPECT_EQ (r.gain, 0.0f);
    auto b = ones (1, 8);
    r.process (b, 8);
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (b.getSample (0, i), expected[i]) << i;
    EXPECT_GT (r.gain, 1.0f); // not capped
}

TEST (FadeRamp, FadeInAtRestIsBitExact)
{
    FadeRamp r; // fade-in at gain 1
    juce::AudioBuffer<float> b (2, 64);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> copy (b);
    b.clear();
    b.makeCopyOf (copy);
    r.process (b, 64);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (b.getReadPointer (c), copy.getReadPointer (c), 64 * sizeof (float)), 0);
}

TEST (FadeRamp, MarksTheBufferNotClearAndStaysInsideIt)
{
    FadeRamp r;
    r.fadingOut = 1;
    r.start();
    juce::AudioBuffer<float> b (2, 8);
    b.clear();
    EXPECT_TRUE (b.hasBeenCleared());
    // Created after the buffer, so the buffer's own allocation is not counted, only what process
    // does.
    velmora::test::AllocationCounter allocations;
    r.process (b, 100); // more than the buffer holds
    EXPECT_EQ (allocations.count(), 0);
    // JUCE may skip work on a buffer still flagged as clear, so a flag left standing after a write
    // could drop audio later.
    EXPECT_FALSE (b.hasBeenCleared());
}
