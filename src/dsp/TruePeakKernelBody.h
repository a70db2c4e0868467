#pragma once

// The true-peak loops as plain code, included by TruePeakKernelsSse2.cpp and
// TruePeakKernelsAvx2.cpp, each built with its own instruction set. Everything here has internal
// linkage and calls no library template or inline function that could be emitted out of line:
// the linker must never hand one build's copy to the other.

#include "dsp/TruePeakKernels.h"

namespace
{
inline float lesser (float a, float b) noexcept { return b < a ? b : a; }
inline float greater (float a, float b) noexcept { return a < b ? b : a; }

// Two mirrored phases y1, y3 give S = y1 + y3 and D = y1 - y3, and max (|y1|, |y3|) = (|S| + |D|) / 2.
void intervalPeaks4 (const float* __restrict block, int n, const float* __restrict sumTaps, const float* __restrict differenceTaps, const float* __restrict middleTaps, float* __restrict peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float* x = block + j;
        float sum = 0.0f, difference = 0.0f, middle = 0.0f;
        for (int k = 0; k < 6; ++k)
        {
            const float a = x[-k], b = x[k - 11];
            sum += sumTaps[k] * (a + b);
            difference += differenceTaps[k] * (a - b);
            middle += middleTaps[k] * (a + b);
        }
        peaks[j] = greater (__builtin_fabsf (middle), 0.5f * (__builtin_fabsf (sum) + __builtin_fabsf (difference)));
    }
}

void intervalPeaks2 (const float* __restrict block, int n, const float* __restrict middleTaps, float* __restrict peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float* x = block + j;
        float middle = 0.0f;
        for (int k = 0; k < 12; ++k)
            middle += middleTaps[k] * (x[-k] + x[k - 23]);
        peaks[j] = __builtin_fabsf (middle);
    }
}

int neededGains (const float* __restrict before, const float* __restrict peaks, const float* __restrict around, const float* __restrict ceiling, int n, float* __restrict needed) noexcept
{
    int over = 0;
    for (int j = 0; j < n; ++j)
    {
        const float p = greater (greater (before[j], peaks[j]), __builtin_fabsf (around[j]));
        const float limit = ceiling[j];
        over |= static_cast<int> (p > limit);
        // limit / limit is exactly 1: no branch, so the loop vectorises.
        needed[j] = limit / greater (p, limit);
    }
    return over;
}

void minimumOfPairs (const float* __restrict a, float* __restrict b, int from, int to, int offset) noexcept
{
    for (int i = from; i < to; ++i)
        b[i] = lesser (a[i], a[i - offset]);
}

// Each pass doubles the width a value covers.
void slidingMinimum (const float* x, int length, int span, float* a, float* b, float* out) noexcept
{
    const float* from = x;
    int width = 1;
    for (; width * 2 <= span; width *= 2)
    {
        minimumOfPairs (from, a, width, length, width);
        from = a;
        float* swap = a;
        a = b;
        b = swap;
    }
    // from[i] is the least of the `width` values ending at i; the rest of the span lies before them.
    minimumOfPairs (from + span - 1, out, 0, length - span + 1, span - width);
}

void offsetBy (double* __restrict x, int n, double offset) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] += offset;
}

// The prefix sums run as four independent sums over the quarters (the processor overlaps them),
// then offset; in double they are exact for whole numbers, so a window of ones averages to 1.
void slidingMean (const float* __restrict x, int length, int span, double* __restrict prefix, float* __restrict out) noexcept
{
    const int q = length / 4;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    prefix[0] = 0.0;
    double* p = prefix + 1;
    for (int i = 0; i < q; ++i)
    {
        p[i] = s0 += static_cast<double> (x[i]);
        p[q + i] = s1 += static_cast<double> (x[q + i]);
        p[2 * q + i] = s2 += static_cast<double> (x[2 * q + i]);
        p[3 * q + i] = s3 += static_cast<double> (x[3 * q + i]);
    }
    offsetBy (p + q, q, s0);
    offsetBy (p + 2 * q, q, s0 + s1);
    offsetBy (p + 3 * q, q, s0 + s1 + s2);
    double sum = s0 + s1 + s2 + s3;
    for (int i = 4 * q; i < length; ++i)
        p[i] = sum += static_cast<double> (x[i]);

    const int count = length - span + 1;
    const auto spanValue = static_cast<float> (span);
    for (int j = 0; j < count; ++j)
    {
        const auto average = static_cast<float> (prefix[j + span] - prefix[j]) / spanValue;
        out[j] = average < 1.0f ? average : 1.0f;
    }
}

void raiseTo (float* __restrict x, int n, float floor) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = greater (x[i], floor);
}

// The running maximum as four independent runs over the quarters (the processor overlaps them),
// each then raised to the maxima of the quarters before it.
int release (const float* __restrict ramp, const float* __restrict growth, const float* __restrict decay, int m, float start, float band, float* __restrict w, float* __restrict out) noexcept
{
    for (int j = 0; j < m; ++j)
        w[j] = (1.0f - ramp[j]) * growth[j];

    const int q = m / 4;
    float run0 = start, run1 = 0.0f, run2 = 0.0f, run3 = 0.0f;
    for (int i = 0; i < q; ++i)
    {
        run0 = w[i] = greater (run0, w[i]);
        run1 = w[q + i] = greater (run1, w[q + i]);
        run2 = w[2 * q + i] = greater (run2, w[2 * q + i]);
        run3 = w[3 * q + i] = greater (run3, w[3 * q + i]);
    }
    run1 = greater (run0, run1);
    run2 = greater (run1, run2);
    run3 = greater (run2, run3);
    raiseTo (w + q, q, run0);
    raiseTo (w + 2 * q, q, run1);
    raiseTo (w + 3 * q, q, run2);
    for (int j = 4 * q; j < m; ++j)
        run3 = w[j] = greater (run3, w[j]);

    int nearRest = 0;
    for (int j = 0; j < m; ++j)
    {
        const float reduction = decay[j] * w[j];
        nearRest |= static_cast<int> (reduction > 0.0f) & static_cast<int> (reduction <= band);
        out[j] = 1.0f - reduction;
    }
    return nearRest;
}

void applyGains (const float* __restrict in, const float* __restrict gain, int n, float* __restrict out) noexcept
{
    for (int j = 0; j < n; ++j)
        out[j] = in[j] * gain[j];
}

constexpr TruePeakKernels kernelTable { intervalPeaks4, intervalPeaks2, neededGains, slidingMinimum, slidingMean, release, applyGains };
} // namespace
