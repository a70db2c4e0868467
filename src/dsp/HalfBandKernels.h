#pragma once

/** The inner loops of HalfBandOversampler's 2x stages, built once per instruction set; the
    oversampler picks one table at preparation from what the CPU offers.

    Every kernel reads history before its input pointer and neither allocates nor keeps state.
    Each output is summed pair by pair from the outermost taps inwards, the order the reference
    JUCE stages use, so the SSE2 kernels give their results bit for bit; the AVX2 kernels fuse
    each multiply and add, which moves a result by no more than float rounding.

    A "pair" is one coefficient of a symmetric half-band filter applied to the two samples at
    equal distance from its centre; the filter's zero taps are skipped and its centre tap (one
    half) is handled separately. */
struct HalfBandKernels
{
    /** Doubles the rate: out[2i] = sum over j < numPairs of taps[j] * (x[i - (2 numPairs - 1) + j] + x[i - j]),
        and out[2i + 1] = x[i - (numPairs - 1)], for i in [0, numInput). `x` is preceded by
        2 numPairs - 1 samples of history; `out` receives 2 numInput samples. */
    void (*upsample) (const float* x, int numInput, const float* taps, int numPairs, float* out) noexcept;

    /** Halves the rate: out[i] = sum over j < numPairs of taps[j] * (even[i - (2 numPairs - 1) + j] + even[i - j])
        + centre * odd[i - numPairs], for i in [0, numOutput). `even` is preceded by
        2 numPairs - 1 samples of history, `odd` by numPairs. */
    void (*downsample) (const float* even, const float* odd, int numOutput, const float* taps, int numPairs, float centre, float* out) noexcept;

    /** Splits 2 numPairsOfSamples interleaved samples: even[i] = in[2i], odd[i] = in[2i + 1]. */
    void (*deinterleave) (const float* in, int numPairsOfSamples, float* even, float* odd) noexcept;
};

/** SSE2 kernels (plain scalar code on targets without SSE2); every x86-64 CPU runs them. */
const HalfBandKernels& halfBandKernelsSse2() noexcept;

/** AVX2 + FMA kernels; call only after HalfBandOversampler has found both on the CPU. */
const HalfBandKernels& halfBandKernelsAvx2Fma() noexcept;
