/*
 * Checks a stereo waveshaper with two curves, each having a type and an amount mapped from a
 * position between 0 and 1, plus a shared level and blend. One helper builds a stage with its
 * ramps at rest and another pushes a single sample through both channels, so that expected values
 * can be worked out by hand. Other tests call the static curve functions directly, past the output
 * guard, or read the ramp fields to see how settings are mapped and timed. The type has to be set
 * before the position, because the type picks the map.
 */
#include "dsp/DriveStage.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

using kestrel::DriveStage;

namespace
{
// Both curves of one type at rest, parallel, level 1.
DriveStage stage (int modeA, int modeB, float x, bool parallel = true)
{
    // A fresh stage still ramps its blend from 0.01 towards 0.5, so the blend is set outright
    // here; with true as second argument the curve amounts land at once as well. Modes come before
    // curves, since the curve setters map x by the mode in force.
    DriveStage d;
    d.prepare (48000.0);
    d.setModeA (modeA);
    d.setModeB (modeB);
    d.setCurveA (x, true);
    d.setCurveB (x, true);
    d.setParallel (parallel);
    d.blend.setCurrentAndTargetValue (0.5f);
    return d;
}

float shapeOne (DriveStage& d, float x)
{
    // processSample writes its results over the inputs. Equal results show that both channels go
    // through the same curve, so the left one can stand for both.
    float l = x, r = x;
    d.processSample (&l, &r);
    EXPECT_EQ (l, r);
    return l;
}
} // namespace

struct TanhPoint { double x, expected; };
class DriveTanhApprox : public ::testing::TestWithParam<TanhPoint> {};

TEST_P (DriveTanhApprox, MatchesTheRationalFunction)
{
    EXPECT_NEAR (DriveStage::tanhApprox (GetParam().x), GetParam().expected, 1.0e-6);
    EXPECT_NEAR (DriveStage::tanhApprox (-GetParam().x), -GetParam().expected, 1.0e-6);
}

// At an input of a million the result is 1.008082, not 1: a bound built on this function has to
// leave room for that overshoot.
INSTANTIATE_TEST_SUITE_P (Table, DriveTanhApprox, ::testing::Values (
    TanhPoint { 0.0, 0.0 }, TanhPoint { 0.5, 0.461735 }, TanhPoint { 1.0, 0.761843 },
    TanhPoint { 2.0, 0.963717 }, TanhPoint { 1.0e6, 1.008082 }));

// With parallel true the result is the mean of both curves; with false the side of the threshold
// picks a curve, whose output is then averaged with the input. Type 0 at 0.5 shapes 0.3 to about
// 0.99506, and (0.99506 + 0.3) / 2 gives 0.647529.
struct CurvePoint { int mode; float x, input, expected; bool parallel; };
class DriveCurve : public ::testing::TestWithParam<CurvePoint> {};

TEST_P (DriveCurve, ShapesBothChannelsAsTheCurveSays)
{
    const auto p = GetParam();
    auto d = stage (p.mode, p.mode, p.x, p.parallel);
    EXPECT_NEAR (shapeOne (d, p.input), p.expected, 1.0e-5f);
}

// Type 2 at 0.5 has a = 20 × 0.25 + 1 = 6, and sin (-0.6) / sin (6) is about 2.02, so an input of
// -0.1 comes out positive. Type 4 floors 0.3 × 11.5 = 3.45 to 3 and 11.5 to 11. Type 3 at 1 scales
// by 11: 0.7 gives 7.7 and passes, 0.75 gives 8.25 and meets the guard.
INSTANTIATE_TEST_SUITE_P (Table, DriveCurve, ::testing::Values (
    // an input of 1 comes out at the level for types 0, 1, 4 and 5
    CurvePoint { 0, 0.5f, 1.0f, 1.0f, true }, CurvePoint { 1, 0.3f, 1.0f, 1.0f, true },
    CurvePoint { 4, 0.5f, 1.0f, 1.0f, true }, CurvePoint { 5, 0.5f, 1.0f, 1.0f, true },
    CurvePoint { 0, 0.5f, -1.0f, -1.0f, true },
    // type 2 near the level: 1.31303528549933 × tanhApprox (1)
    CurvePoint { 2, 0.3f, 1.0f, 1.000332f, true },
    CurvePoint { 2, 0.3f, 0.4f, 1.300751f, true },
    // a = 6, sin (a) < 0: below the split's threshold a small input turns over
    CurvePoint { 2, 0.5f, -0.1f, 0.583638f, false },
    CurvePoint { 1, 0.25f, -0.2f, -0.0147096f, true },
    // type 3 is not normalised: the amount 10 x² + 1 scales the input
    CurvePoint { 3, 0.5f, 0.2f, 0.7f, true },
    // floor and round of v × a, a = 19 × 0.5 + 2 on curve A and + 1 on curve B: mean of both
    CurvePoint { 4, 0.5f, 0.3f, (3.0f / 11.0f + 3.0f / 10.0f) / 2.0f, true },
    CurvePoint { 5, 0.5f, -0.25f, (-3.0f / 12.0f - 3.0f / 11.0f) / 2.0f, true },
    CurvePoint { 99, 0.5f, 0.37f, 0.37f, true },
    CurvePoint { 7, 0.5f, -0.37f, -0.37f, true },
    // split at threshold 0: above uses A averaged with the input, below B
    CurvePoint { 0, 0.5f, 0.3f, 0.647529f, false }, CurvePoint { 0, 0.5f, -0.3f, -0.647529f, false },
    // the output guard: beyond ±7.9 becomes ±0.99
    CurvePoint { 3, 1.0f, 0.75f, 0.99f, true }, CurvePoint { 3, 1.0f, -0.75f, -0.99f, true },
    CurvePoint { 3, 1.0f, 0.7f, 7.7f, true }));

TEST (DriveStage, ZeroInputGivesZeroForEveryType)
{
    for (int mode : { 0, 1, 2, 3, 4, 5, 99 })
    {
        auto d = stage (mode, mode, 0.7f);
        EXPECT_EQ (shapeOne (d, 0.0f), 0.0f) << mode;
    }
}

TEST (DriveStage, AmountMapsDifferForTheHighTypes)
{
    // There is no prepare call: forced setters must give the right amount on a newly constructed
    // stage too. For type 4 curve A maps to 19x + 2 and curve B to 19x + 1, hence 21 and 20.
    DriveStage d;
    d.setModeA (4);
    d.setModeB (4);
    d.setCurveA (1.0f, true);
    d.setCurveB (1.0f, true);
    EXPECT_EQ (d.amountA.currentValue, 21.0f);
    EXPECT_EQ (d.amountB.currentValue, 20.0f);

    struct Map { int mode; float x, amount; };
    for (auto m : { Map { 0, 0.5f, 10.1f }, Map { 1, 0.0f, 0.1f }, Map { 2, 0.5f, 6.0f }, Map { 3, 0.5f, 3.5f }, Map { 99, 0.0f, 2.0f } })
    {
        d.setModeA (m.mode);
        d.setCurveA (m.x, true);
        EXPECT_FLOAT_EQ (d.amountA.currentValue, m.amount) << m.mode;
    }
}

TEST (DriveStage, SinhWithZeroAmountIsSilent)
{
    // sinh (0) and the floor of 0.5 would both be zero divisors; the normaliser answers 1 instead,
    // so dividing by it stays finite and the zero amount alone silences the output.
    EXPECT_EQ (DriveStage::normaliser (1, 0.0f), 1.0f);
    EXPECT_EQ (DriveStage::shape (1, 0.8f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ (DriveStage::normaliser (99, 0.0f), 1.0f);
    EXPECT_EQ (DriveStage::normaliser (4, 0.5f), 1.0f); // floor 0 falls back to 1
}

// Type 2's amounts 1 … 21 cross sin (a) = 0 at every multiple of pi, where the normaliser is tiny
// or negative: an input of 1 still comes out at tanhApprox (lv) / tanh (1), and the tanhApprox
// bounds every other input.
struct SineDrive { float amount, level; };
class DriveSineCurve : public ::testing::TestWithParam<SineDrive> {};

TEST_P (DriveSineCurve, UnitInputComesOutNearTheLevelAndEveryOutputIsBounded)
{
    const auto [a, lv] = GetParam();
    auto d = stage (2, 2, 0.0f);
    d.amountA.setCurrentAndTargetValue (a);
    d.amountB.setCurrentAndTargetValue (a);
    d.setLevel (lv, true);

    const auto one = shapeOne (d, 1.0f);
    ASSERT_TRUE (std::isfinite (one)) << a;
    EXPECT_EQ (one > 0.0f, lv > 0.0f) << a;
    // The 5 % margin covers the curve's own deviation: a level of 0.92 gives tanh (0.92) / tanh
    // (1), about 0.953, which is 0.033 off with 0.046 allowed.
    EXPECT_NEAR (one, lv, 0.05f * std::abs (lv)) << a;

    // the stage's guard would hide a runaway value: look at the curve itself
    const auto s = lv / DriveStage::normaliser (2, a);
    for (float v = -4.0f; v <= 4.0f; v += 1.0f / 128.0f)
    {
        const auto y = DriveStage::shape (2, v, a, s);
        ASSERT_TRUE (std::isfinite (y)) << a << " " << v;
        ASSERT_LE (std::abs (y), 7.9f) << a << " " << v;
    }
}

std::vector<SineDrive> sineDrives()
{
    std::vector<float> amounts;
    for (float x = 0.0f; x <= 1.0f; x += 0.05f)
        amounts.push_back (20.0f * x * x + 1.0f);
    amounts.push_back (6.0f);   // curve B of two split models
    amounts.push_back (8.442f); // their curve A
    // Six multiples cover the range: 6 pi is 18.85, and 7 pi, 21.99, lies above the largest amount
    // of 21.
    for (int k = 1; k <= 6; ++k)
    {
        const auto zero = (float) k * juce::MathConstants<float>::pi;
        for (auto a : { std::nextafter (zero, 0.0f), zero, std::nextafter (zero, 100.0f), zero + 1.0e-3f })
            amounts.push_back (a);
    }
    std::vector<SineDrive> rows;
    for (auto a : amounts)
        for (auto lv : { 1.0f, 0.92f, -1.0f })
            rows.push_back ({ a, lv });
    return rows;
}

INSTANTIATE_TEST_SUITE_P (Table, DriveSineCurve, ::testing::ValuesIn (sineDrives()));

TEST (DriveStage, SineNormaliserIsTheSineOfTheAmount)
{
    for (float a : { 1.0f, 2.8f, 4.5f, 6.0f, 8.442f, 14.778f, 20.0f })
        EXPECT_EQ (DriveStage::normaliser (2, a), std::sin (a)) << a;
    EXPECT_EQ (DriveStage::normaliser (2, 0.0f), 1.0f);
}

TEST (DriveStage, SweepThroughASineZeroHasNoBurst)
{
    auto d = stage (2, 2, 0.3f);
    // 0.52 maps to 20 × 0.2704 + 1 = 6.408. The ramp lasts 48 samples at 48 kHz, so the 96 samples
    // below cover the whole sweep, which passes pi as well, and as long again at rest.
    d.setCurveA (0.52f, false); // a from 2.8 across 2 pi to 6.41, over 1 ms
    d.setCurveB (0.52f, false);
    float peak = 0.0f;
    for (int i = 0; i < 96; ++i)
    {
        const auto x = 0.05f * std::sin ((float) i * 0.3f);
        const auto y = shapeOne (d, x);
        peak = std::max (peak, std::abs (y));
    }
    // Far out the curve settles at 1.008082 / tanh (1), about 1.324, just inside this limit.
    EXPECT_LT (peak, 1.33f);
}

TEST (DriveStage, DriveZeroIsExactlyDryAndOneIsShapedOnly)
{
    auto d = stage (0, 1, 0.6f);
    juce::Random random (5);
    std::vector<float> l (256), r (256);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() * 2.0f - 1.0f;
        r[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    kestrel::RampedValue drive;
    drive.setCurrentAndTargetValue (0.0f);
    auto dryL = l, dryR = r;
    d.process (dryL.data(), dryR.data(), 256, drive);
    EXPECT_EQ (dryL, l);
    EXPECT_EQ (dryR, r);

    // Copied after the dry pass, so both stages start the next run from the same state and the
    // sample-by-sample path can serve as reference for the block path.
    auto reference = d;
    auto shapedL = l, shapedR = r;
    for (size_t i = 0; i < l.size(); ++i)
        reference.processSample (&shapedL[i], &shapedR[i]);

    drive.setCurrentAndTargetValue (1.0f);
    velmora::test::AllocationCounter allocations;
    d.process (l.data(), r.data(), 256, drive);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (l, shapedL);
    EXPECT_EQ (r, shapedR);
}

TEST (DriveStage, MixUsesTheCubeOfTheAdvancedDriveValue)
{
    auto d = stage (3, 3, 0.5f); // scales by 3.5
    kestrel::RampedValue drive;
    drive.reset (48000.0, 0.0);
    drive.setCurrentAndTargetValue (0.5f);
    float l = 0.2f, r = -0.2f;
    d.process (&l, &r, 1, drive);
    // The dry part is weighted by 1 - d and the shaped part by d cubed: 0.5 × 0.2 + 0.125 × 0.7 =
    // 0.1875. At 0 and 1 the same formula leaves only the dry or only the shaped signal.
    EXPECT_FLOAT_EQ (l, 0.5f * 0.2f + 0.125f * 0.7f);
    EXPECT_FLOAT_EQ (r, -(0.5f * 0.2f + 0.125f * 0.7f));
}

TEST (DriveStage, ApplySettingsMapsByTheNewModesAndRamps)
{
    DriveStage d;
    d.prepare (48000.0);
    d.applySettings ({ 0, 2, 0.5f, 0.61f, 0.84f, 0.92f, true });
    EXPECT_EQ (d.modeA, 0);
    EXPECT_EQ (d.modeB, 2);
    EXPECT_TRUE (d.parallel);
    EXPECT_FLOAT_EQ (d.amountA.targetValue, 10.1f);
    EXPECT_FLOAT_EQ (d.amountB.targetValue, 20.0f * 0.61f * 0.61f + 1.0f);
    EXPECT_FLOAT_EQ (d.blend.targetValue, 0.16f);
    EXPECT_EQ (d.level.targetValue, 0.92f);
    EXPECT_EQ (d.amountA.stepsToTarget, 48); // 1 ms
    EXPECT_EQ (d.level.stepsToTarget, 480);  // 10 ms
    EXPECT_TRUE (d.amountA.isSmoothing());
    EXPECT_TRUE (d.level.isSmoothing());

    // A second record first stops the running ramps at their targets.
    d.applySettings ({ 4, 0, 0.35f, 0.05f, 0.54f, 1.0f, false });
    EXPECT_EQ (d.amountA.currentValue, 10.1f);
    EXPECT_EQ (d.level.currentValue, 0.92f);
    // Type 4's map gives 8.65, while the previous type 0 would give 20 × 0.35 + 0.1 = 7.1, so the
    // modes must be taken over before the positions are mapped.
    EXPECT_FLOAT_EQ (d.amountA.targetValue, 19.0f * 0.35f + 2.0f);
    EXPECT_FALSE (d.parallel);
}

TEST (DriveStage, ConstructedDefaults)
{
    DriveStage d;
    EXPECT_TRUE (d.parallel);
    EXPECT_EQ (d.level.currentValue, 1.0f);
    EXPECT_EQ (d.amountA.currentValue, 0.1f);
    EXPECT_FALSE (d.amountB.isSmoothing());
    EXPECT_EQ (d.blend.currentValue, 0.01f);
    EXPECT_EQ (d.blend.targetValue, 0.5f);
    EXPECT_EQ (d.blend.countdown, 441);
}
