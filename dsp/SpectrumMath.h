#pragma once

#include "dsp/Realtime.h"

#include <cstddef>

namespace kestrel
{

/** acc += a × b over count complex bins in split form, in single precision.
    Uses AVX2/FMA when the processor has it, SSE2 otherwise on x86-64. */
void complexMultiplyAccumulate (float* accRe, float* accIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                size_t count) noexcept KESTREL_REALTIME;

/** output[i] = a[i] + b[i]; does nothing when a or b is null. output may alias a or b. */
void sum (float* output, const float* a, const float* b, size_t count) noexcept KESTREL_REALTIME;

} // namespace kestrel
