/*
 * Feeds impulses and constant signals through a stereo delay line and looks at where and how high
 * they come out; a last test covers the mid/side width function. The usual order is prepare, then
 * settle to set the delay and let its ramp finish, then feedback and clip, then the signal. The
 * output replaces the input in the same arrays. What was written stays in the ring between calls,
 * so a test that sends a second impulse takes a new delay.
 */
#include "dsp/FeedbackDelay.h"
#include "dsp/StereoWidth.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using kestrel::FeedbackDelay;

namespace
{
// A delay at rest on `samples` after its ramp has run out on silence.
void settle (FeedbackDelay& d, float samples)
{
    // Needs a prepared delay. Running silence uses up the ramp without leaving a signal in the
    // ring; an impulse sent while the delay time still moved would be smeared.
    d.setDelaySamples (samples);
    std::vector<float> l (16384, 0.0f), r (16384, 0.0f);
    // One block is not always enough: the 0.1 s ramp at 192000 Hz has 19200 steps, more than the
    // 16384 samples of a block.
    while (d.delayTime.isSmoothing())
        d.processStereo (l.data(), r.data(), (int) l.size());
}

// Where an impulse on the left comes out, and its height.
std::pair<int, float> impulsePeak (FeedbackDelay& d, int length)
{
    std::vector<float> l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
    l[0] = 1.0f;
    d.processStereo (l.data(), r.data(), length);
    const auto peak = std::max_element (l.begin(), l.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return { (int) (peak - l.begin()), *peak };
}
} // namespace

struct PreDelay { double sampleRate; float preDelay; int samples; };
class FeedbackDelayPreDelay : public ::testing::TestWithParam<PreDelay> {};

// The processor's pre-delay: "Pre-Delay" × 0.2 s.
TEST_P (FeedbackDelayPreDelay, DelaysByTheRequestedSamples)
{
    const auto p = GetParam();
    FeedbackDelay d;
    d.prepare (p.sampleRate);
    // 0.1f widened to double lies slightly above 0.1, so the floor gives 4410 at 44100 Hz and not
    // one less.
    EXPECT_EQ (d.delayTime.stepsToTarget, (int) std::floor ((double) 0.1f * p.sampleRate));
    settle (d, p.preDelay * 0.2f * (float) p.sampleRate);
    const auto [at, height] = impulsePeak (d, p.samples + 100);
    EXPECT_EQ (at, p.samples);
    EXPECT_EQ (height, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, FeedbackDelayPreDelay, ::testing::Values (
    PreDelay { 44100.0, 1.0f, 8820 }, PreDelay { 192000.0, 1.0f, 38400 },
    PreDelay { 48000.0, 0.5f, 4800 }, PreDelay { 44100.0, 0.0f, 0 }));

TEST (FeedbackDelay, FractionalDelayMixesNeighbours)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    settle (d, 2.5f);
    std::vector<float> l (8, 0.0f), r (8, 0.0f);
    r[0] = 1.0f;
    d.processStereo (l.data(), r.data(), 8);
    // A delay of 2.5 samples falls midway between two samples, so each gets half of the impulse.
    EXPECT_EQ (r[2], 0.5f);
    EXPECT_EQ (r[3], 0.5f);
    EXPECT_EQ (r[1] + r[4], 0.0f);
}

TEST (FeedbackDelay, RequestsBeyondTheRingWrapAround)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    settle (d, (float) FeedbackDelay::ringSize + 5.0f);
    EXPECT_EQ (impulsePeak (d, 50).first, 5);

    FeedbackDelay far; // a fresh ring: the first impulse is still in the old one
    far.prepare (48000.0);
    settle (far, 3.0e9f); // exact in float; 3e9 - 22888 × 131072 = 24064
    EXPECT_EQ (impulsePeak (far, 131072).first, 24064);
}

TEST (FeedbackDelay, ZeroDelayWidthDelayReturnsTheInput)
{
    FeedbackDelay widthDelay;
    widthDelay.setDelayRampSeconds (0.01f);
    widthDelay.prepare (44100.0);
    settle (widthDelay, 0.0f); // widths below the middle
    std::vector<float> l { 0.1f, -0.2f, 0.3f }, r { 0.4f, 0.5f, -0.6f };
    auto r0 = r;
    widthDelay.processMono (r.data(), 3);
    EXPECT_EQ (r, r0);
}

TEST (FeedbackDelay, FeedbackRepeatsAndClipLimitsTheRing)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    settle (d, 10.0f);
    // Set without a ramp, and only after settling, so each round is exactly half of the one
    // before.
    d.feedback.setCurrentAndTargetValue (0.5f);
    d.clip = true;
    std::vector<float> l (40, 0.0f), r (40, 0.0f);
    l[0] = 3.0f;
    d.processStereo (l.data(), r.data(), 40);
    EXPECT_EQ (l[10], 1.0f); // clipped on the way in
    // the last output is fed back with the next input: one sample more per round
    EXPECT_EQ (l[21], 0.5f);
    EXPECT_EQ (l[32], 0.25f);
    EXPECT_EQ (l[20] + l[22] + l[31], 0.0f);
}

TEST (FeedbackDelay, WritePositionStaysInsideTheRing)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    std::vector<float> l (4096, 0.0f), r (4096, 0.0f);
    // 100 blocks of 4096 are 409600 samples, a little over three times round the ring of 131072.
    for (int block = 0; block < 100; ++block)
    {
        d.processStereo (l.data(), r.data(), 4096);
        ASSERT_GE (d.writePosition, 0);
        ASSERT_LE (d.writePosition, d.mask);
    }
}

// One inf or NaN must not keep coming back through the feedback path, also at feedback 0.
class FeedbackDelayNonFinite : public ::testing::TestWithParam<float> {};

TEST_P (FeedbackDelayNonFinite, RecoversOnceTheSamplePasses)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    settle (d, 10.0f);
    d.feedback.setCurrentAndTargetValue (GetParam());
    std::vector<float> l (200, 0.25f), r (200, 0.25f);
    // The two channels get different kinds of bad value, inf and NaN. With a delay of 10 they
    // would come out of the ring within the first dozen samples, so 200 samples also cover many
    // rounds of feedback.
    l[0] = std::numeric_limits<float>::infinity();
    r[0] = std::nanf ("");
    velmora::test::AllocationCounter allocations;
    d.processStereo (l.data(), r.data(), 200);
    EXPECT_EQ (allocations.count(), 0);
    // The check starts at index 0, so the sample that carried the bad value has to come out finite
    // as well.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE (std::isfinite (l[i])) << i;
        ASSERT_TRUE (std::isfinite (r[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FeedbackDelayNonFinite, ::testing::Values (0.0f, 0.5f));

TEST (FeedbackDelay, NonFiniteDelayReadsTheNewestSample)
{
    FeedbackDelay d;
    d.prepare (48000.0);
    // A ramp time of zero makes the new delay count from the very next sample, so one sample is
    // enough to test it.
    d.delayTime.reset (48000.0, 0.0);
    d.setDelaySamples (std::nanf (""));
    float l = 0.7f, r = -0.7f;
    d.processStereoSample (&l, &r);
    EXPECT_EQ (l, 0.7f);
    EXPECT_EQ (r, -0.7f);
}

struct Width { float width, left, right; };
class StereoWidth : public ::testing::TestWithParam<Width> {};

// Left is mid minus width times side and right is mid plus it. With mid 0.4 and side -0.4, width 1
// gives 0.8 and 0, width 0 gives mid on both channels, and width 0.5 returns the input of 0.6 and
// 0.2.
TEST_P (StereoWidth, MidSideByTheRampedWidth)
{
    kestrel::RampedValue w;
    w.setCurrentAndTargetValue (GetParam().width);
    float l = 0.6f, r = 0.2f;
    kestrel::processStereoWidth (w, &l, &r, 1);
    EXPECT_NEAR (l, GetParam().left, 1.0e-7f);
    EXPECT_NEAR (r, GetParam().right, 1.0e-7f);
}

// mid 0.4, side (r - l) -0.4
INSTANTIATE_TEST_SUITE_P (Table, StereoWidth, ::testing::Values (
    Width { 0.5f, 0.6f, 0.2f }, Width { 0.0f, 0.4f, 0.4f }, Width { 1.0f, 0.8f, 0.0f }));
