#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Branch-free float approximations of the functions the transfer curves evaluate once per
    (over)sample. They stay within a few float ulps of the exact functions and vectorise, which the
    library versions do not; the oversampled curve pass spends most of its time here. */
class FastCurveMath
{
public:
    /** Hyperbolic tangent; rational minimax fit, max error about 4e-7. */
    static inline float tanh (float x) noexcept
    {
        // Beyond this magnitude tanh rounds to +-1 in float.
        constexpr float clampAt = 7.90531110763549805f;
        const float xc = std::min (std::max (x, -clampAt), clampAt);
        const float x2 = xc * xc;

        float p = -2.76076847742355e-16f;
        p = p * x2 + 2.00018790482477e-13f;
        p = p * x2 + -8.60467152213735e-11f;
        p = p * x2 + 5.12229709037114e-08f;
        p = p * x2 + 1.48572235717979e-05f;
        p = p * x2 + 6.37261928875436e-04f;
        p = p * x2 + 4.89352455891786e-03f;
        p = p * xc;

        float q = 1.19825839466702e-06f;
        q = q * x2 + 1.18534705686654e-04f;
        q = q * x2 + 2.26843463243900e-03f;
        q = q * x2 + 4.89352518554385e-03f;

        return p / q;
    }

    /** Arc tangent; octant reduction and a degree-9 odd polynomial, max error about 3 ulps. */
    static inline float atan (float x) noexcept
    {
        const float ax = std::abs (x);
        const bool large = ax > 2.414213562373095f; // tan (3 pi / 8)
        const bool middle = ax > 0.4142135623730950f; // tan (pi / 8)

        const float numerator = large ? -1.0f : (middle ? ax - 1.0f : ax);
        const float denominator = large ? ax : (middle ? ax + 1.0f : 1.0f);
        const float reduced = numerator / denominator;
        const float offset = large ? 1.5707963267948966f : (middle ? 0.7853981633974483f : 0.0f);
        const float z = reduced * reduced;

        float y = 8.05374449538e-2f;
        y = y * z - 1.38776856032e-1f;
        y = y * z + 1.99777106478e-1f;
        y = y * z - 3.33329491539e-1f;
        y = y * z * reduced + reduced + offset;
        return std::copysign (y, x);
    }

    /** sin (t * pi / 2), max error about 2e-7. Reducing t by whole half turns is exact, so this
        is more precise than rounding t * pi / 2 in float first. */
    static inline float sinQuarterTurns (float t) noexcept
    {
        // Adding and removing 1.5 * 2^23 rounds to the nearest integer; above 2^23 every float
        // is a multiple of 4 quarter turns, where the sine is 0.
        constexpr float roundingConstant = 12582912.0f;
        constexpr float limit = 8388608.0f;
        const float tc = std::min (std::max (t, -limit), limit);
        const float halfTurns = (tc * 0.5f + roundingConstant) - roundingConstant;
        const float r = tc - 2.0f * halfTurns; // -1 ... 1 quarter turns
        const auto parity = static_cast<std::int32_t> (halfTurns) & 1;
        const float r2 = r * r;

        // Taylor series of sin (r pi / 2) to r^11.
        const float s = r * (1.5707963267948966f + r2 * (-0.6459640975062462f + r2 * (0.07969262624616703f + r2 * (-0.004681754135318687f + r2 * (0.00016044118478735982f + r2 * -3.5988432352120853e-06f)))));
        return parity != 0 ? -s : s;
    }
};
