#pragma once

#include "dsp/HalfBandKernels.h"

/** The kernels of HalfBandKernels written once over a vector type `V`, which each instruction-set
    file supplies:

        Register                       the vector register type
        width                          floats per register
        load (p), store (p, r)         unaligned
        broadcast (x), add (a, b), mul (a, b)
        mulAdd (a, b, c)               a * b + c
        mulAddScalar (a, b, c)         the same on one float, rounded as mulAdd rounds
        storeInterleaved (p, a, b)     p[2k] = a[k], p[2k + 1] = b[k] for k < width
        loadDeinterleaved (p, a, b)    a[k] = p[2k], b[k] = p[2k + 1] for k < width

    Include this only from those files and instantiate it with a type of internal linkage there:
    a file built for AVX2 must not emit an inline function the rest of the program could pick
    up, so nothing here calls into the standard library. The loops run over time, `width`
    outputs per register and several registers at once, so the adds of one output never wait on
    each other. */
template <typename V>
struct HalfBandKernelBody
{
    using Register = typename V::Register;
    static constexpr int width = V::width;
    static constexpr int groups = 4; // registers summed side by side

    /** The pair sums of `numGroups` registers of consecutive outputs; `newest` points at the
        input of the first output, `oldest` 2 numPairs - 1 samples before it. */
    template <int numGroups>
    static inline __attribute__ ((always_inline)) void pairSums (const float* newest, const float* oldest, const float* taps, int numPairs, Register* sums) noexcept
    {
        Register tap = V::broadcast (taps[0]);
        for (int g = 0; g < numGroups; ++g)
            sums[g] = V::mul (V::add (V::load (oldest + g * width), V::load (newest + g * width)), tap);

        for (int j = 1; j < numPairs; ++j)
        {
            tap = V::broadcast (taps[j]);
            for (int g = 0; g < numGroups; ++g)
                sums[g] = V::mulAdd (V::add (V::load (oldest + j + g * width), V::load (newest - j + g * width)), tap, sums[g]);
        }
    }

    static inline float scalarPairSum (const float* newest, const float* oldest, const float* taps, int numPairs) noexcept
    {
        float sum = (oldest[0] + newest[0]) * taps[0];
        for (int j = 1; j < numPairs; ++j)
            sum = V::mulAddScalar (oldest[j] + newest[-j], taps[j], sum);
        return sum;
    }

    static void upsample (const float* x, int numInput, const float* taps, int numPairs, float* out) noexcept
    {
        const int span = 2 * numPairs - 1;
        const int centre = numPairs - 1;
        int i = 0;

        for (; i + groups * width <= numInput; i += groups * width)
        {
            Register sums[groups];
            pairSums<groups> (x + i, x + i - span, taps, numPairs, sums);
            for (int g = 0; g < groups; ++g)
                V::storeInterleaved (out + 2 * (i + g * width), sums[g], V::load (x + i - centre + g * width));
        }

        for (; i + width <= numInput; i += width)
        {
            Register sums[1];
            pairSums<1> (x + i, x + i - span, taps, numPairs, sums);
            V::storeInterleaved (out + 2 * i, sums[0], V::load (x + i - centre));
        }

        for (; i < numInput; ++i)
        {
            out[2 * i] = scalarPairSum (x + i, x + i - span, taps, numPairs);
            out[2 * i + 1] = x[i - centre];
        }
    }

    static void downsample (const float* even, const float* odd, int numOutput, const float* taps, int numPairs, float centre, float* out) noexcept
    {
        const int span = 2 * numPairs - 1;
        const Register centreTap = V::broadcast (centre);
        int i = 0;

        for (; i + groups * width <= numOutput; i += groups * width)
        {
            Register sums[groups];
            pairSums<groups> (even + i, even + i - span, taps, numPairs, sums);
            for (int g = 0; g < groups; ++g)
                V::store (out + i + g * width, V::mulAdd (V::load (odd + i - numPairs + g * width), centreTap, sums[g]));
        }

        for (; i + width <= numOutput; i += width)
        {
            Register sums[1];
            pairSums<1> (even + i, even + i - span, taps, numPairs, sums);
            V::store (out + i, V::mulAdd (V::load (odd + i - numPairs), centreTap, sums[0]));
        }

        for (; i < numOutput; ++i)
            out[i] = V::mulAddScalar (odd[i - numPairs], centre, scalarPairSum (even + i, even + i - span, taps, numPairs));
    }

    static void deinterleave (const float* in, int numPairsOfSamples, float* even, float* odd) noexcept
    {
        int i = 0;
        for (; i + width <= numPairsOfSamples; i += width)
        {
            Register a, b;
            V::loadDeinterleaved (in + 2 * i, a, b);
            V::store (even + i, a);
            V::store (odd + i, b);
        }

        for (; i < numPairsOfSamples; ++i)
        {
            even[i] = in[2 * i];
            odd[i] = in[2 * i + 1];
        }
    }

    static const HalfBandKernels& table() noexcept
    {
        static const HalfBandKernels kernels { &upsample, &downsample, &deinterleave };
        return kernels;
    }
};
