#pragma once

/** The inner loops of the true-peak detector and limiter, built once per instruction set from the
    same plain loops (TruePeakKernelBody.h), which the compiler vectorises over time; the owners
    pick one table at preparation from what the CPU offers. Floating-point contraction is off in
    both builds, so both give the same results bit for bit.

    None allocates, locks or keeps state. */
struct TruePeakKernels
{
    /** 4x interpolation: peaks[j] = the largest magnitude of the three interpolated points between
        samples j - 6 and j - 5 of `block` (preceded by 11 samples of history), from the first
        phase's taps folded by its mirror (sum and difference) and the middle phase's, 6 each. */
    void (*intervalPeaks4) (const float* block, int n, const float* sumTaps, const float* differenceTaps, const float* middleTaps, float* peaks) noexcept;

    /** 2x interpolation: peaks[j] = the magnitude of the point between samples j - 12 and j - 11
        (23 samples of history, 12 folded taps). */
    void (*intervalPeaks2) (const float* block, int n, const float* middleTaps, float* peaks) noexcept;

    /** needed[j] = the gain that brings max (before[j], peaks[j], |around[j]|) down to ceiling[j],
        or 1; returns non-zero when any peak passed its ceiling. */
    int (*neededGains) (const float* before, const float* peaks, const float* around, const float* ceiling, int n, float* needed) noexcept;

    /** out[i - span + 1] = the least of x[i - span + 1 ... i] for span - 1 <= i < length; a and b
        are scratch of `length` values. */
    void (*slidingMinimum) (const float* x, int length, int span, float* a, float* b, float* out) noexcept;

    /** out[j] = the mean of x[j ... j + span - 1], at most 1, for j <= length - span, from prefix
        sums in double (`prefix`: length + 1 values of scratch). */
    void (*slidingMean) (const float* x, int length, int span, double* prefix, float* out) noexcept;

    /** The release over m samples in 1 - gain: w[j] = max (start, max over k <= j of
        (1 - ramp[k]) growth[k]), then out[j] = 1 - decay[j] w[j]. Returns non-zero when some
        1 - out[j] lies in (0, band]. */
    int (*release) (const float* ramp, const float* growth, const float* decay, int m, float start, float band, float* w, float* out) noexcept;

    /** out[j] = in[j] * gain[j]. */
    void (*applyGains) (const float* in, const float* gain, int n, float* out) noexcept;
};

/** SSE2 loops (plain scalar code on targets without SSE2); every x86-64 CPU runs them. */
const TruePeakKernels& truePeakKernelsSse2() noexcept;

/** AVX2 loops; call only after isInstructionSetAvailable (InstructionSet::avx2Fma). */
const TruePeakKernels& truePeakKernelsAvx2Fma() noexcept;
