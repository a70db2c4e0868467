// The baseline kernels: SSE2, which every x86-64 CPU has, or plain scalar code elsewhere.

#include "dsp/HalfBandKernelBody.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
#if defined(__SSE2__) || defined(_M_X64)
// Supplies the register operations HalfBandKernelBody needs, four floats per register; the unnamed
// namespace keeps these inline functions out of other files.
struct Sse2
{
    using Register = __m128;
    static constexpr int width = 4;

    static inline Register load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static inline void store (float* p, Register r) noexcept { _mm_storeu_ps (p, r); }
    static inline Register broadcast (float x) noexcept { return _mm_set1_ps (x); }
    static inline Register add (Register a, Register b) noexcept { return _mm_add_ps (a, b); }
    static inline Register mul (Register a, Register b) noexcept { return _mm_mul_ps (a, b); }

    // Rounded twice, as a separate multiply and add.
    static inline Register mulAdd (Register a, Register b, Register c) noexcept { return _mm_add_ps (c, _mm_mul_ps (a, b)); }
    // Rounds the product and then the sum, as the vector mulAdd above does, so an output matches
    // whether it falls in a vector group or the scalar tail.
    static inline float mulAddScalar (float a, float b, float c) noexcept { return c + a * b; }

    static inline void storeInterleaved (float* p, Register a, Register b) noexcept
    {
        // unpacklo gives a0 b0 a1 b1 and unpackhi gives a2 b2 a3 b3, so eight interleaved floats
        // are stored from p.
        _mm_storeu_ps (p, _mm_unpacklo_ps (a, b));
        _mm_storeu_ps (p + 4, _mm_unpackhi_ps (a, b));
    }

    static inline void loadDeinterleaved (const float* p, Register& a, Register& b) noexcept
    {
        const Register lo = _mm_loadu_ps (p);
        const Register hi = _mm_loadu_ps (p + 4);
        // Lanes 0 and 2 of each load give p[0], p[2], p[4], p[6] (the even samples); the 3, 1
        // selection below gives the odd ones.
        a = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        b = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
    }
};
#else
// With width 1, each loop in the body handles one output per step and sums the pairs in the same
// order as the vector path.
struct Sse2
{
    using Register = float;
    static constexpr int width = 1;

    static inline Register load (const float* p) noexcept { return *p; }
    static inline void store (float* p, Register r) noexcept { *p = r; }
    static inline Register broadcast (float x) noexcept { return x; }
    static inline Register add (Register a, Register b) noexcept { return a + b; }
    static inline Register mul (Register a, Register b) noexcept { return a * b; }
    static inline Register mulAdd (Register a, Register b, Register c) noexcept { return c + a * b; }
    static inline float mulAddScalar (float a, float b, float c) noexcept { return c + a * b; }

    static inline void storeInterleaved (float* p, Register a, Register b) noexcept
    {
        p[0] = a;
        p[1] = b;
    }

    static inline void loadDeinterleaved (const float* p, Register& a, Register& b) noexcept
    {
        a = p[0];
        b = p[1];
    }
};
#endif
} // namespace

// The table is a function-local static, so it is built on the first call and shared by every later
// one.
const HalfBandKernels& halfBandKernelsSse2() noexcept { return HalfBandKernelBody<Sse2>::table(); }
