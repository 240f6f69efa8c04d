#pragma once

#include "dsp/DriveSettings.h"
#include "dsp/RampedValue.h"

#include <limits>

namespace kestrel
{
/** The saturation stage: two waveshaping curves, A and B, blended in parallel or split at an
    amplitude threshold (A at and above it, B below), mixed with the dry input by "Drive".

    Curve types for input v and amount a: 0 tanhApprox (v a), 1 sinh (v a),
    2 tanhApprox (sin (v a) s) / tanh (1), 3 linear, 4 floor, 5 round; any other passes v.
    Each is scaled by level / n (a), where n (a) is the curve at v = 1, so an input of 1 comes out
    at the level (type 3 is not normalised). The fields are the owners' interface. */
class DriveStage
{
public:
    DriveStage() noexcept;

    void prepare (double sampleRate) noexcept;

    /** Maps the control value x (0…1) to curve A's amount by its type. */
    void setCurveA (float x, bool immediate) noexcept KESTREL_REALTIME;
    void setCurveB (float x, bool immediate) noexcept KESTREL_REALTIME;
    /** Parallel: x is the weight of curve A. Split: it sets the threshold. */
    void setBlend (float x) noexcept KESTREL_REALTIME;
    void setLevel (float x, bool immediate) noexcept KESTREL_REALTIME;
    void setModeA (int m) noexcept KESTREL_REALTIME;
    void setModeB (int m) noexcept KESTREL_REALTIME;
    void setParallel (bool p) noexcept KESTREL_REALTIME { parallel = p; }
    void applySettings (const DriveSettings& settings) noexcept KESTREL_REALTIME;

    /** Shapes one stereo sample in place. */
    void processSample (float* left, float* right) noexcept KESTREL_REALTIME;

    /** Mixes one shaped stereo sample with its dry input: (1 - d) dry + d³ shaped. */
    void processSampleMixed (float* left, float* right, float drive) noexcept KESTREL_REALTIME
    {
        const auto dryLeft = *left, dryRight = *right;
        processSample (left, right);
        const auto wet = drive * drive * drive;
        *left = (1.0f - drive) * dryLeft + wet * *left;
        *right = (1.0f - drive) * dryRight + wet * *right;
    }

    /** In place; `drive` is the "Drive" parameter's smoothed value (a RampedValue, or a
        parameter with getNextSmoothedValue()), advanced once per sample. */
    template <typename DriveAmount>
    void process (float* left, float* right, int numSamples, DriveAmount& drive) noexcept KESTREL_REALTIME
    {
        for (int i = 0; i < numSamples; ++i)
            processSampleMixed (left + i, right + i, nextValue (drive));
    }

    static double tanhApprox (double x) noexcept;

    /** One curve of type `mode` at amount a and scale s; exposed for tests. */
    static float shape (int mode, float v, float a, float s) noexcept;
    /** The curve's value at v = 1 (before scaling); 0 or NaN gives 1. */
    static float normaliser (int mode, float a) noexcept;

    int modeA = 0;
    int modeB = 0;
    bool parallel = true;
    RampedValue level;
    RampedValue amountA;
    RampedValue amountB;
    RampedValue blend;

private:
    struct Curve
    {
        int mode = -1;
        float amount = std::numeric_limits<float>::quiet_NaN(); // never equal: the first call computes
        float norm = 1.0f;
        float reciprocal (int m, float a) noexcept
        {
            if (m != mode || a != amount) // transcendental only while the amount moves
            {
                mode = m;
                amount = a;
                norm = normaliser (m, a);
            }
            return 1.0f / norm;
        }
    };

    static float nextValue (RampedValue& r) noexcept { return r.getNextValue(); }
    template <typename Parameter>
    static auto nextValue (Parameter& p) noexcept -> decltype (p.getNextSmoothedValue())
    {
        return p.getNextSmoothedValue();
    }

    static float mapAmount (int mode, float x, float highTypeOffset) noexcept;
    static float guard (float y) noexcept { return y > 7.9f ? 0.99f : (y < -7.9f ? -0.99f : y); }

    Curve curveA, curveB;
};
} // namespace kestrel
