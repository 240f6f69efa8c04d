/*
 * Checks the level follower's coefficients, its block and single-sample paths, its output gain and
 * its recovery from bad input, then the one-pole smoother. Each update moves a level by level =
 * (level - |x|) * k + |x|, where k is the attack or the release coefficient. Several tests set
 * both coefficients to 0 so that the level jumps straight to the sample used; after setup that has
 * to be done again, because setup computes them anew.
 */
#include "dsp/LevelFollower.h"
#include "dsp/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <vector>

using kestrel::LevelFollower;

struct Coefficient { double sampleRate, ms, expected; };
class LevelFollowerCoefficient : public ::testing::TestWithParam<Coefficient> {};

// The coefficient is 0.01 to the power 1/n, with n the time in samples, so after n updates 1% of
// the distance is left. For 5 ms at 44100 Hz n is 220.5, which gives 0.979331.
TEST_P (LevelFollowerCoefficient, CoversNinetyNinePercentInTheTime)
{
    const auto p = GetParam();
    EXPECT_NEAR (LevelFollower::coefficientFor (p.sampleRate, p.ms), p.expected, 5.0e-7);
}

// The last two rows fix the answer for a zero or negative rate: a coefficient of 0, which means no
// smoothing.
INSTANTIATE_TEST_SUITE_P (Table, LevelFollowerCoefficient, ::testing::Values (
    Coefficient { 44100.0, 5.0, 0.979331 }, Coefficient { 44100.0, 2000.0, 0.999948 },
    Coefficient { 44100.0, 66.0, 0.998419 }, Coefficient { 44100.0, 1550.0, 0.999933 },
    Coefficient { 0.0, 5.0, 0.0 }, Coefficient { -44100.0, 5.0, 0.0 }));

TEST (LevelFollower, NonPositiveTimeCountsAsOneHundredthMs)
{
    // The very high rate makes the tiny time measurable: 0.01 ms at 10 MHz is 100 samples, hence
    // the exponent 1/100 below.
    EXPECT_EQ (LevelFollower::coefficientFor (1.0e7, 0.0), LevelFollower::coefficientFor (1.0e7, 0.01));
    EXPECT_EQ (LevelFollower::coefficientFor (1.0e7, -3.0), std::pow (0.01, 1.0 / 100.0));
}

TEST (LevelFollower, ConstructedWithFiveAndHundredMs)
{
    LevelFollower f;
    EXPECT_NEAR (f.attackCoefficient, 0.979331, 5.0e-7);
    EXPECT_EQ (f.releaseCoefficient, LevelFollower::coefficientFor (44100.0, 100.0));
    // One millisecond at 44100 Hz is 44.1 samples, cut to 44 whole steps.
    EXPECT_EQ (f.gain.stepsToTarget, 44);
    EXPECT_EQ (f.gain.targetValue, 1.0f);
}

// In a block of n, sample i has n - i samples remaining, itself included, and is used when that
// number is even. The last sample of a block is therefore skipped, and a block of one changes
// nothing.
TEST (LevelFollower, ProcessUpdatesOnlySamplesWithEvenRemainingCount)
{
    LevelFollower f;
    f.attackCoefficient = f.releaseCoefficient = 0.0; // the level jumps to each sample used
    std::vector<float> left { 0.1f, 0.2f, 0.3f }, right { 0.4f, 0.5f, 0.6f };
    const float* channels[] { left.data(), right.data() };

    f.process (1, channels); // one sample: remaining count 1 is odd
    EXPECT_EQ (f.levels[0].load(), 0.0);

    f.process (2, channels); // remaining 2 (sample 0) used, sample 1 skipped
    // The level is a double that holds the widened float, so the expected value needs the same
    // cast; the double 0.1 would not compare equal.
    EXPECT_EQ (f.levels[0].load(), (double) 0.1f);
    EXPECT_EQ (f.levels[1].load(), (double) 0.4f);

    f.process (3, channels); // odd block: samples 1 only (remaining 2)
    EXPECT_EQ (f.levels[0].load(), (double) 0.2f);
    EXPECT_EQ (f.levels[1].load(), (double) 0.5f);
}

TEST (LevelFollower, AttackThenReleaseEverySecondSample)
{
    LevelFollower f;
    f.setup (44100, 5.0, 2000.0, 1.0f);
    // The negative input also shows that the level follows the magnitude.
    std::vector<float> loud (4410, -1.0f), silence (100, 0.0f);
    const float* loudChannels[] { loud.data(), loud.data() };
    f.process ((int) loud.size(), loudChannels);
    // 2205 attack updates of 5 ms coefficient
    EXPECT_NEAR (f.levels[0].load(), 1.0 - std::pow (f.attackCoefficient, 2205.0), 1.0e-12);

    const auto before = f.levels[1].load();
    const float* quiet[] { silence.data(), silence.data() };
    f.process (100, quiet);
    // 100 samples give 50 updates, and with silence as the target each one just multiplies the
    // level by the release coefficient.
    EXPECT_NEAR (f.levels[1].load(), before * std::pow (f.releaseCoefficient, 50.0), 1.0e-12);
}

TEST (LevelFollower, GetLevelRampsItsGainAndNeverExceedsOne)
{
    LevelFollower f;
    f.setup (48000, 5.0, 5.0, 3.0f); // gain ramps from 1 to 3 over 48 calls
    // Must follow setup, which would overwrite both values.
    f.attackCoefficient = f.releaseCoefficient = 0.0;
    std::vector<float> loud (2, 100.0f);
    const float* channels[] { loud.data(), loud.data() };
    f.process (2, channels);
    // An input of 100 would read far above 1 without the limit. The 100 calls also carry the
    // 48-step gain ramp to its end, which the check after the loop depends on.
    for (int i = 0; i < 100; ++i)
        EXPECT_LE (f.getLevel(), 1.0f);

    std::vector<float> quiet (2, 0.2f);
    const float* q[] { quiet.data(), quiet.data() };
    f.process (2, q);
    EXPECT_NEAR (f.getLevel(), 0.6f, 1.0e-6f); // 0.2 × the gain, at rest at 3
}

TEST (LevelFollower, ProcessSampleUpdatesChannelZeroOnEveryCall)
{
    LevelFollower f;
    f.setup (44100, 5.0, 2000.0, 1.0f);
    const auto k = f.attackCoefficient;
    // From 0 towards 0.5 the level becomes (0 - 0.5) * k + 0.5. The second call starts from that
    // result, so both calls updated, with no sample skipped.
    EXPECT_FLOAT_EQ (f.processSample (-0.5f), (float) (0.5 - 0.5 * k));
    EXPECT_FLOAT_EQ (f.processSample (0.5f), (float) ((0.5 - 0.5 * k - 0.5) * k + 0.5));
    EXPECT_EQ (f.levels[1].load(), 0.0);
}

// A single inf or NaN would otherwise freeze the meter at NaN for good.
TEST (LevelFollower, RecoversFromNonFiniteSamples)
{
    LevelFollower f;
    f.setup (44100, 5.0, 100.0, 1.0f);
    std::vector<float> bad { std::numeric_limits<float>::infinity(), 0.0f, std::nanf (""), 0.0f };
    // Channel 0 reads infinity then 0, channel 1 reads NaN then 0. In a block of two the first
    // sample is the one used, so both bad values reach the update.
    const float* channels[] { bad.data(), bad.data() + 2 };
    f.process (2, channels);
    f.processSample (std::nanf (""));
    EXPECT_TRUE (std::isfinite (f.levels[0].load()));
    EXPECT_TRUE (std::isfinite (f.levels[1].load()));
    EXPECT_TRUE (std::isfinite (f.getLevel()));
    // Finite is not enough: the follower must still respond to good input afterwards.
    EXPECT_GT (f.processSample (0.5f), 0.0f);
}

TEST (OnePoleSmoother, FollowsTheTargetByItsCoefficient)
{
    // Starts at 0 and moves by 0.99 * value + 0.01 * target per update.
    kestrel::OnePoleSmoother s;
    s.setTarget (1.0f);
    EXPECT_FALSE (s.isSettled());
    EXPECT_FLOAT_EQ (s.update(), 0.01f);
    EXPECT_FLOAT_EQ (s.update(), 0.99f * 0.01f + 0.01f);
    int updates = 2;
    // The cap turns a smoother that fails to settle into a failed count instead of an endless
    // loop. 0.99^458 is about 0.01002 and 0.99^459 about 0.00992, so update 459 is the first
    // inside the band.
    while (! s.isSettled() && updates < 10000)
    {
        s.update();
        ++updates;
    }
    // settles once within 0.01 of the target: 0.99^n < 0.01
    EXPECT_EQ (updates, 459);
}

TEST (OnePoleSmoother, IgnoresAChangeInsideTheDeadBand)
{
    kestrel::OnePoleSmoother s;
    // With a band of 1, a target 0.5 away from the value 0 counts as reached, while 1.5 lies
    // outside and starts a move.
    s.threshold = 1.0f;
    s.setTarget (0.5f);
    EXPECT_TRUE (s.isSettled());
    s.setTarget (1.5f);
    EXPECT_FALSE (s.isSettled());
}
