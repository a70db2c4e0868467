#include "dsp/KWeightedEnergy.h"

#include <algorithm>
#include <cmath>

void KWeightedEnergy::prepare (double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;

    // The stage-one high shelf (about +4 dB above 1.7 kHz) and the stage-two high-pass (38 Hz),
    // by the bilinear designs that reproduce the standard's 48 kHz coefficients at any rate.
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan (pi * f0 / sampleRate);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan (pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        highPass = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    hopLength = std::max (1, static_cast<int> (std::lround (sampleRate * hopSeconds)));
    reset();
}

void KWeightedEnergy::reset() noexcept
{
    for (auto& state : states)
        state.fill (0.0);
    hopPosition = 0;
    hopSum = 0.0;
}

double KWeightedEnergy::weighAndSquare (std::size_t channel, const float* x, int n) noexcept
{
    auto& s = states[channel];
    double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double in = static_cast<double> (x[i]);
        const double a = shelf.b0 * in + s0;
        s0 = shelf.b1 * in - shelf.a1 * a + s1;
        s1 = shelf.b2 * in - shelf.a2 * a;
        const double b = highPass.b0 * a + s2;
        s2 = highPass.b1 * a - highPass.a1 * b + s3;
        s3 = highPass.b2 * a - highPass.a2 * b;
        sum += b * b;
    }

    // A state driven to overflow would poison every later hop: start again from silence.
    if (! std::isfinite (s0 + s1 + s2 + s3 + sum))
    {
        s.fill (0.0);
        return 0.0;
    }

    s = { s0, s1, s2, s3 };
    return sum;
}
