#pragma once

#include <cmath>

/** The 18 Hz Butterworth high-pass computed in long double, direct form I, designed from the
    bilinear transform with prewarping: the exact filter that the chain's DC high-pass must match. */
struct ExactHighPass
{
    long double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    explicit ExactHighPass (double sampleRate)
    {
        const long double w0 = 2.0L * 3.14159265358979323846264338327950288L * 18.0L / static_cast<long double> (sampleRate);
        const long double c = std::cos (w0), alpha = std::sin (w0) / (2.0L * std::sqrt (0.5L));
        const long double a0 = 1.0L + alpha;
        b0 = (1.0L + c) / 2.0L / a0;
        b1 = -(1.0L + c) / a0;
        b2 = b0;
        a1 = -2.0L * c / a0;
        a2 = (1.0L - alpha) / a0;
    }

    long double process (long double x)
    {
        const long double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
