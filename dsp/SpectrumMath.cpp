/*
 * Multiplies spectra bin by bin and adds the products to an accumulator, using a loop suited to
 * the processor. On x86-64 the public function calls through cmacImpl, which points to the SSE2
 * loop until a static initialiser finds AVX2 and FMA; other processors take the scalar loop. Both
 * vector loops hand their leftover bins to that same scalar loop.
 */
#include "dsp/SpectrumMath.h"

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define KESTREL_X86 1
#else
 #define KESTREL_X86 0
#endif

namespace kestrel
{
namespace
{

void cmacScalar (float* accRe, float* accIm, const float* aRe, const float* aIm,
                 const float* bRe, const float* bIm, size_t begin, size_t count) noexcept
{
    // (1 + 2i)(3 + 4i) adds 3 - 8 = -5 to the real part and 4 + 6 = 10 to the imaginary part.
    // Starting at begin lets a vector loop leave its remainder here.
    for (size_t i = begin; i < count; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

#if KESTREL_X86
void cmacSse2 (float* accRe, float* accIm, const float* aRe, const float* aIm,
               const float* bRe, const float* bIm, size_t count) noexcept
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const auto ar = _mm_loadu_ps (aRe + i), ai = _mm_loadu_ps (aIm + i);
        const auto br = _mm_loadu_ps (bRe + i), bi = _mm_loadu_ps (bIm + i);
        const auto re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const auto im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_storeu_ps (accRe + i, _mm_add_ps (_mm_loadu_ps (accRe + i), re));
        _mm_storeu_ps (accIm + i, _mm_add_ps (_mm_loadu_ps (accIm + i), im));
    }
    cmacScalar (accRe, accIm, aRe, aIm, bRe, bIm, i, count);
}

// The attribute enables these instructions for this function alone, so the rest of the file does
// not depend on them. Call it only after the processor check below has passed.
__attribute__ ((target ("avx2,fma")))
void cmacAvx2 (float* accRe, float* accIm, const float* aRe, const float* aIm,
               const float* bRe, const float* bIm, size_t count) noexcept
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const auto ar = _mm256_loadu_ps (aRe + i), ai = _mm256_loadu_ps (aIm + i);
        const auto br = _mm256_loadu_ps (bRe + i), bi = _mm256_loadu_ps (bIm + i);
        auto re = _mm256_loadu_ps (accRe + i);
        auto im = _mm256_loadu_ps (accIm + i);
        re = _mm256_fmadd_ps (ar, br, re);
        // Subtracts ai * bi from re. Each fused step rounds once, so the last bits can differ from
        // the SSE2 result.
        re = _mm256_fnmadd_ps (ai, bi, re);
        im = _mm256_fmadd_ps (ar, bi, im);
        im = _mm256_fmadd_ps (ai, br, im);
        _mm256_storeu_ps (accRe + i, re);
        _mm256_storeu_ps (accIm + i, im);
    }
    // With 257 bins the loop covers 256 in 32 rounds and the scalar loop does bin 256.
    cmacScalar (accRe, accIm, aRe, aIm, bRe, bIm, i, count);
}

using CmacFunction = void (*) (float*, float*, const float*, const float*, const float*, const float*, size_t) noexcept;

// SSE2 from the start (constant-initialised); upgraded once before main when AVX2/FMA exist.
CmacFunction cmacImpl = cmacSse2;
[[maybe_unused]] const bool cmacChosen = []
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        cmacImpl = cmacAvx2;
    return true;
}();
#endif

} // namespace

void complexMultiplyAccumulate (float* accRe, float* accIm, const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm, size_t count) noexcept
{
#if KESTREL_X86
    cmacImpl (accRe, accIm, aRe, aIm, bRe, bIm, count);
#else
    cmacScalar (accRe, accIm, aRe, aIm, bRe, bIm, 0, count);
#endif
}

void sum (float* output, const float* a, const float* b, size_t count) noexcept
{
    if (a == nullptr || b == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        output[i] = a[i] + b[i];
}

} // namespace kestrel
