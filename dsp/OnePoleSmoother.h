#pragma once

#include "dsp/Realtime.h"

#include <cmath>

namespace kestrel
{
/** First-order follower with a dead band: the owner calls update() only while isSettled() is
    false and recomputes what depends on the value after each update. */
struct OnePoleSmoother
{
    float coefficient = 0.01f; // weight of the target per update
    float threshold = 0.01f;   // dead band
    float target = 0.0f;
    float state = 0.0f;
    float lastOutput = 0.0f;

    void setTarget (float v) noexcept KESTREL_REALTIME { target = v; }

    bool isSettled() const noexcept { return threshold > std::abs (lastOutput - target); }

    float update() noexcept KESTREL_REALTIME
    {
        state = (1.0f - coefficient) * state + coefficient * target;
        lastOutput = state;
        return lastOutput;
    }
};
} // namespace kestrel
