#pragma once

#include "dsp/RampedValue.h"

namespace kestrel
{
/** Mid/side width in place, the width ramp advanced once per sample: 0.5 leaves the signal
    as it is (up to float rounding), 0 gives mono, 1 doubles the side signal. */
inline void processStereoWidth (RampedValue& width, float* left, float* right, int numSamples) noexcept KESTREL_REALTIME
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = width.getNextValue();
        const auto mid = (left[i] + right[i]) / 2.0f;
        const auto side = (right[i] - left[i]) * s;
        left[i] = mid - side;
        right[i] = mid + side;
    }
}
} // namespace kestrel
