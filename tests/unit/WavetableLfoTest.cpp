/*
 * Steps the LFO sample by sample and checks its timing, level range, random source, rate handling,
 * first step and smoothing, then its bounds under odd rates. The period test uses raw to make the
 * levels visible in the output and changes to turn that output into sample positions. Tests also
 * set and read fields such as phase, levels and restartCountdown, so they are tied to a cycle of
 * 1024 phase units.
 */
#include "dsp/WavetableLfo.h"

#include <gtest/gtest.h>

#include <vector>

using kestrel::WavetableLfo;

namespace
{
// Unsmoothed, full depth: the output is (level + 1) / 2, so every level change shows.
WavetableLfo raw (double rate, float hz)
{
    WavetableLfo lfo;
    lfo.prepare (rate);
    lfo.setRate (hz);
    lfo.depth.setCurrentAndTargetValue (1.0f);
    // Written after prepare and setRate, so neither call can replace them.
    lfo.smoothingCoefficient = 0.0;
    lfo.smoothingGain = 1.0;
    return lfo;
}

// Advances the LFO by the given number of samples and returns each index whose value differs from
// the one before; sample 0 is only the baseline.
std::vector<int> changes (WavetableLfo& lfo, int samples)
{
    std::vector<int> at;
    float last = lfo.getNextValue();
    for (int n = 1; n < samples; ++n)
    {
        const auto v = lfo.getNextValue();
        if (v != last)
            at.push_back (n);
        last = v;
    }
    return at;
}
} // namespace

// halfCycle is in samples, sampleRate / (2 * hz): 48000 / 2.4 = 20000.
struct Period { double sampleRate; float hz; double halfCycle; };
class WavetableLfoPeriod : public ::testing::TestWithParam<Period> {};

// Two levels per cycle: the level changes every half cycle, the cycle refills at every wrap.
// The float phase makes the real period a little longer than rate / hz (about 0.1 %).
TEST_P (WavetableLfoPeriod, ChangesLevelEveryHalfCycle)
{
    const auto p = GetParam();
    auto lfo = raw (p.sampleRate, p.hz);
    // Seven half cycles leave room for a sixth change, so drift cannot push the fifth past the
    // end.
    const auto at = changes (lfo, (int) (p.halfCycle * 7));
    ASSERT_GE (at.size(), 5u);
    // The tolerance grows with the position: for k = 4 at 44100 samples it is 1 + 441, about twice
    // the expected drift.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (at[k], (double) (k + 1) * p.halfCycle, 1.0 + 0.002 * (double) (k + 1) * p.halfCycle) << k;
}

INSTANTIATE_TEST_SUITE_P (Table, WavetableLfoPeriod, ::testing::Values (
    Period { 44100.0, 0.5f, 44100 }, Period { 48000.0, 1.2f, 20000 }, Period { 44100.0, 100.0f, 220.5 }));

TEST (WavetableLfo, RefillsEveryCycleWithLevelsInRange)
{
    auto lfo = raw (44100.0, 0.5f);
    float first[2] { lfo.levels[0], lfo.levels[1] };
    int refills = 0, lastRefill = 0;
    for (int n = 1; n <= 3 * 88300; ++n)
    {
        lfo.getNextValue();
        // Either level changing counts as a refill, so one repeated value does not hide it.
        if (lfo.levels[0] != first[0] || lfo.levels[1] != first[1])
        {
            // The first refill only sets the mark; intervals are measured from the second on.
            if (refills > 0)
            {
                EXPECT_NEAR (n - lastRefill, 88200, 180);
            }
            ++refills;
            lastRefill = n;
            first[0] = lfo.levels[0];
            first[1] = lfo.levels[1];
        }
        ASSERT_TRUE (lfo.levels[0] >= -1.0f && lfo.levels[0] < 1.0f);
    }
    EXPECT_EQ (refills, 3); // at about 88273, 176546 and 264819
}

TEST (WavetableLfo, LevelsFollowTheFrameworkGenerator)
{
    WavetableLfo lfo;
    lfo.random.setSeed (1234);
    lfo.phase = 1024.0f; // the next step wraps and refills
    // -1 is the value left after the initial jump, so this step keeps the phase set above.
    lfo.restartCountdown = -1;
    lfo.getNextValue();
    juce::Random reference (1234);
    // The draws must be taken in this order, levels[0] first, because both generators advance
    // together.
    EXPECT_EQ (lfo.levels[0], 2.0f * std::min (0.9999999f, reference.nextFloat()) - 1.0f);
    EXPECT_EQ (lfo.levels[1], 2.0f * std::min (0.9999999f, reference.nextFloat()) - 1.0f);
}

TEST (WavetableLfo, SetRateLimitsAndIgnoresTheStoredValue)
{
    WavetableLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (0.001f);
    EXPECT_EQ (lfo.rate, 0.01f);
    EXPECT_FLOAT_EQ (lfo.increment, 0.01f * 1024.0f / 44100.0f);
    lfo.rate = 7.0f; // a stale field shows whether the call did anything
    // 0.01 is already in force after limiting, so the call must leave the stale 7 alone.
    lfo.setRate (0.01f);
    EXPECT_EQ (lfo.rate, 7.0f);
    lfo.setRateUnchecked (0.001f);
    EXPECT_EQ (lfo.rate, 0.001f);
}

TEST (WavetableLfo, FirstStepJumpsToTheStartPhase)
{
    WavetableLfo lfo;
    lfo.prepare (48000.0);
    lfo.phase = 700.0f;
    lfo.getNextValue();
    EXPECT_EQ (lfo.restartCountdown, -1);
    // The 700 is discarded: the phase restarts at 0 and then takes one step.
    EXPECT_FLOAT_EQ (lfo.phase, lfo.increment);
}

TEST (WavetableLfo, SmoothedOutputStaysWithinDepth)
{
    WavetableLfo lfo;
    lfo.prepare (48000.0);
    lfo.setRate (40.0f);
    lfo.setDepth (0.3f);
    EXPECT_NEAR (lfo.smoothingCoefficient, std::exp (-2.0 * M_PI * 100.0 / 48000.0), 1.0e-15);
    for (int n = 0; n < 48000; ++n)
    {
        const auto v = lfo.getNextValue();
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
        if (n > 1000)
        {
            ASSERT_LE (v, 0.3f);
        }
    }
}

struct OddLfoRate { double sampleRate; float hz; };
class WavetableLfoOddRate : public ::testing::TestWithParam<OddLfoRate> {};

// Negative, infinite and huge steps must keep the read position inside the cycle.
TEST_P (WavetableLfoOddRate, ReadsStayInsideTheCycle)
{
    WavetableLfo lfo;
    lfo.prepare (GetParam().sampleRate);
    // setRate limits its argument, so odd values have to go in this way.
    lfo.setRateUnchecked (GetParam().hz);
    for (int n = 0; n < 5000; ++n)
    {
        const auto v = lfo.getNextValue();
        // A NaN fails both comparisons, so this catches it too.
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << n;
        const auto step = std::abs (lfo.increment);
        // An infinite or NaN step gives no usable bound; then only the output is checked.
        if (std::isfinite (step))
        {
            ASSERT_TRUE (lfo.phase >= -step && lfo.phase < 1024.0f + step) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, WavetableLfoOddRate, ::testing::Values (
    OddLfoRate { 44100.0, -3.0f }, OddLfoRate { 44100.0, 1.0e9f }, OddLfoRate { 44100.0, std::nanf ("") },
    OddLfoRate { 0.0, 2.0f }, OddLfoRate { -48000.0, 2.0f }, OddLfoRate { 1.0e-300, 2.0f }));
