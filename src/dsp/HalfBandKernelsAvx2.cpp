// The AVX2 + FMA kernels. This file alone is built with -mavx2 -mfma; HalfBandOversampler calls
// into it only on CPUs that have both, so nothing here may be inlined elsewhere: everything but
// the entry point has internal linkage.

#include "dsp/HalfBandKernelBody.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace
{
struct Avx2Fma
{
    using Register = __m256;
    static constexpr int width = 8;

    static inline Register load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static inline void store (float* p, Register r) noexcept { _mm256_storeu_ps (p, r); }
    static inline Register broadcast (float x) noexcept { return _mm256_set1_ps (x); }
    static inline Register add (Register a, Register b) noexcept { return _mm256_add_ps (a, b); }
    static inline Register mul (Register a, Register b) noexcept { return _mm256_mul_ps (a, b); }
    static inline Register mulAdd (Register a, Register b, Register c) noexcept { return _mm256_fmadd_ps (a, b, c); }

    // Fused like the vector lanes, so an output does not depend on where a block ends.
    static inline float mulAddScalar (float a, float b, float c) noexcept
    {
        return _mm_cvtss_f32 (_mm_fmadd_ss (_mm_set_ss (a), _mm_set_ss (b), _mm_set_ss (c)));
    }

    static inline void storeInterleaved (float* p, Register a, Register b) noexcept
    {
        // Within each 128-bit half: a0 b0 a1 b1 | a4 b4 a5 b5 and a2 b2 a3 b3 | a6 b6 a7 b7.
        const Register lo = _mm256_unpacklo_ps (a, b);
        const Register hi = _mm256_unpackhi_ps (a, b);
        _mm256_storeu_ps (p, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }

    static inline void loadDeinterleaved (const float* p, Register& a, Register& b) noexcept
    {
        const Register lo = _mm256_loadu_ps (p);
        const Register hi = _mm256_loadu_ps (p + 8);
        // Per 128-bit half: lo0 lo2 hi0 hi2 | lo4 lo6 hi4 hi6; the 64-bit permute restores order.
        const Register evens = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        const Register odds = _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
        a = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (evens), _MM_SHUFFLE (3, 1, 2, 0)));
        b = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (odds), _MM_SHUFFLE (3, 1, 2, 0)));
    }
};
} // namespace

const HalfBandKernels& halfBandKernelsAvx2Fma() noexcept { return HalfBandKernelBody<Avx2Fma>::table(); }
#else
// A compiler that cannot build AVX2 here: the oversampler never selects these, so the baseline
// stands in.
const HalfBandKernels& halfBandKernelsAvx2Fma() noexcept { return halfBandKernelsSse2(); }
#endif
