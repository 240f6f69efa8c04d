#pragma once

#include "dsp/Realtime.h"

#include <climits>
#include <cmath>

namespace kestrel
{
/** A linear ramp toward a target, counted in samples. Advance it once per sample with
    getNextValue(). Plain fields: one thread owns it; a value that crosses threads should
    reach setTarget() on the thread that advances the ramp. */
template <typename Value>
struct BasicRampedValue
{
    double sampleRate = 44100.0;
    Value currentValue = Value (0.01);
    Value targetValue = Value (0.01);
    Value step = Value (0);
    int countdown = -1;     // samples left; 0 or less: at rest
    int stepsToTarget = 441; // length of the next ramp

    /** Sets the ramp length; a running ramp stops at its target. */
    void reset (double newSampleRate, double rampSeconds) noexcept
    {
        sampleRate = newSampleRate;
        stepsToTarget = stepsFor (rampSeconds * newSampleRate);
        countdown = -1;
        currentValue = targetValue;
    }

    void setTarget (Value v) noexcept KESTREL_REALTIME
    {
        if (v == targetValue)
            return;

        targetValue = v;
        countdown = stepsToTarget;

        if (stepsToTarget > 0)
            step = (v - currentValue) / (Value) stepsToTarget;
        else
            currentValue = v;
    }

    Value getNextValue() noexcept KESTREL_REALTIME
    {
        if (countdown <= 0)
            return targetValue;

        --countdown;
        currentValue = countdown == 0 ? targetValue : currentValue + step;
        return currentValue;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }

    void setCurrentAndTargetValue (Value v) noexcept KESTREL_REALTIME
    {
        targetValue = currentValue = v;
        countdown = -1;
    }

    /** Stops a running ramp at its target. */
    void finishRamp() noexcept KESTREL_REALTIME { setCurrentAndTargetValue (targetValue); }

    Value getCurrentValue() const noexcept { return currentValue; }
    Value getTargetValue() const noexcept { return targetValue; }

private:
    // A rate or time that is negative, zero or not a number gives no ramp (values jump).
    static int stepsFor (double samples) noexcept
    {
        const auto s = std::floor (samples);
        if (! (s > 0.0))
            return 0;
        return s >= (double) INT_MAX ? INT_MAX : (int) s;
    }
};

using RampedValue = BasicRampedValue<float>;
using RampedDouble = BasicRampedValue<double>; // for the emphasis biquad only
} // namespace kestrel
