/*
 * Distorts stereo samples one frame at a time with two curves, whose amounts, level and blend
 * follow ramps. The setters only store modes and ramp targets; processSample advances all four
 * ramps once per call, so both channels share the same values. Each amount becomes a scale through
 * its curve's cached normaliser, and the outputs are combined and then guarded. A mode has to be
 * set before its control value, which is mapped by the mode in force at that moment.
 */
#include "dsp/DriveStage.h"

#include <cmath>

namespace kestrel
{
namespace
{
constexpr double inverseTanhOne = 1.31303528549933;
} // namespace

DriveStage::DriveStage() noexcept
{
    level.setCurrentAndTargetValue (1.0f);
    amountA.setCurrentAndTargetValue (0.1f);
    amountB.setCurrentAndTargetValue (0.1f);
    blend.setTarget (0.5f); // from 0.01 over 441 samples
}

void DriveStage::prepare (double sampleRate) noexcept
{
    level.reset (sampleRate, 0.01);
    amountA.reset (sampleRate, 0.001);
    amountB.reset (sampleRate, 0.001);
    blend.reset (sampleRate, 0.001);
}

// For x in 0…1 the amount stays above zero, and from mode 2 up it is at least 1, so floor (a) and
// round (a) cannot be 0 at a mapped amount. At x = 0.5, mode 0 gives 10.1, mode 2 gives 6, mode 3
// gives 3.5, and mode 4 gives 11.5 on curve A but 10.5 on curve B.
float DriveStage::mapAmount (int mode, float x, float highTypeOffset) noexcept
{
    if (mode <= 1)
        return 20.0f * x + 0.1f;
    if (mode == 2)
        return 20.0f * x * x + 1.0f;
    if (mode == 3)
        return 10.0f * x * x + 1.0f;
    return 19.0f * x + highTypeOffset;
}

void DriveStage::setCurveA (float x, bool immediate) noexcept
{
    const auto a = mapAmount (modeA, x, 2.0f);
    amountA.setTarget (a);
    if (immediate)
        amountA.setCurrentAndTargetValue (a);
}

void DriveStage::setCurveB (float x, bool immediate) noexcept
{
    const auto b = mapAmount (modeB, x, 1.0f);
    amountB.setTarget (b);
    if (immediate)
        amountB.setCurrentAndTargetValue (b);
}

void DriveStage::setBlend (float x) noexcept
{
    blend.setTarget (1.0f - x);
}

void DriveStage::setLevel (float x, bool immediate) noexcept
{
    level.setTarget (x);
    if (immediate)
        level.setCurrentAndTargetValue (x);
}

// The amount keeps the value mapped for the previous mode until setCurveA is called again.
void DriveStage::setModeA (int m) noexcept
{
    level.finishRamp();
    amountA.finishRamp();
    amountB.finishRamp();
    modeA = m;
}

void DriveStage::setModeB (int m) noexcept
{
    level.finishRamp();
    amountA.finishRamp();
    amountB.finishRamp();
    modeB = m;
}

void DriveStage::applySettings (const DriveSettings& settings) noexcept
{
    // Both modes are stored before setCurveA and setCurveB below, which read them to map the new
    // amounts.
    modeA = settings.modeA;
    level.finishRamp();
    amountA.finishRamp();
    amountB.finishRamp();
    modeB = settings.modeB;
    setCurveA (settings.amountA, false);
    setCurveB (settings.amountB, false);
    blend.setTarget (1.0f - settings.blend);
    level.setTarget (settings.level);
    parallel = settings.parallel;
}

// Odd in x. At 1 it gives about 0.7618, and for large inputs it approaches about 1.008, not
// exactly 1.
double DriveStage::tanhApprox (double x) noexcept
{
    const auto a = std::abs (x);
    const auto x2 = x * x;
    return x * ((0.821226666969744 * a + 0.893229853513558) * x2 + 2.45550750702956 * a + 2.45550750702956)
           / (std::abs (x + 0.814642734961073 * x * a) * (x2 + 2.44506634652299) + 2.44506634652299);
}

float DriveStage::shape (int mode, float v, float a, float s) noexcept
{
    const auto va = (double) v * (double) a;
    switch (mode)
    {
        case 0: return (float) (tanhApprox (va) * s);
        case 1: return (float) (std::sinh (va) * s);
        // The scale sits inside tanhApprox, so the level changes the saturation too: at v = 1,
        // level 0.5 comes out near 0.61.
        case 2: return (float) (tanhApprox (std::sin (va) * s) * inverseTanhOne);
        case 3: return (float) (va * s);
        // Small negative inputs drop a whole step: with a = 4 and level 1, 0.1 gives 0 but -0.1
        // gives -0.25.
        case 4: return (float) (std::floor (va) * s);
        case 5: return (float) (std::round (va) * s);
        default: return v;
    }
}

float DriveStage::normaliser (int mode, float a) noexcept
{
    float n;
    switch (mode)
    {
        case 0: n = (float) tanhApprox (a); break;
        case 1: n = std::sinh (a); break;
        // sin (a) changes sign at every multiple of pi; the tanhApprox around the curve bounds it
        case 2: n = std::sin (a); break;
        case 3: return 1.0f;
        case 4: n = std::floor (a); break;
        case 5: n = std::round (a); break;
        default: n = a; break;
    }
    // Curve::reciprocal divides by this; floor (0.1), for one, is 0.
    return n == 0.0f || std::isnan (n) ? 1.0f : n;
}

void DriveStage::processSample (float* left, float* right) noexcept
{
    const auto lv = level.getNextValue();
    const auto xl = *left, xr = *right;
    float yl, yr;

    if (parallel)
    {
        const auto a = amountA.getNextValue();
        const auto sA = curveA.reciprocal (modeA, a) * lv;
        const auto la = shape (modeA, xl, a, sA), ra = shape (modeA, xr, a, sA);

        const auto b = amountB.getNextValue();
        const auto sB = curveB.reciprocal (modeB, b) * lv;
        const auto lb = shape (modeB, xl, b, sB), rb = shape (modeB, xr, b, sB);

        const auto m = blend.getNextValue();
        yl = (1.0f - m) * la + m * lb;
        yr = (1.0f - m) * ra + m * rb;
    }
    else
    {
        const auto m = blend.getNextValue();
        // Maps m from 0…1 to a threshold from 1 down to -1; setBlend (0.75) stores m = 0.25,
        // giving t = 0.5.
        const auto t = (m - 0.5f) * -2.0f;

        const auto a = amountA.getNextValue();
        const auto sA = curveA.reciprocal (modeA, a) * lv;
        const auto la = xl >= t ? shape (modeA, xl, a, sA) : xl;
        const auto ra = xr >= t ? shape (modeA, xr, a, sA) : xr;

        const auto b = amountB.getNextValue();
        const auto sB = curveB.reciprocal (modeB, b) * lv;
        const auto lb = xl < t ? shape (modeB, xl, b, sB) : xl;
        const auto rb = xr < t ? shape (modeB, xr, b, sB) : xr;

        // One term is shaped and the other is the untouched input, so this is an equal mix: 0.8
        // shaped to 1.0 gives 0.9.
        yl = (la + lb) / 2.0f;
        yr = (ra + rb) / 2.0f;
    }

    *left = guard (yl);
    *right = guard (yr);
}
} // namespace kestrel
