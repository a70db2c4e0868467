#pragma once

#include "dsp/CurveParams.h"
#include "dsp/FastCurveMath.h"

#include <algorithm>

/** The three transfer curves ("Soft", "Hard", "Punch") and their coefficients. Shared by the
    audio thread and the transfer display; everything here is allocation-free and lock-free. */
class TransferCurve
{
public:
    enum Mode
    {
        soft = 0,
        hard = 1,
        punch = 2
    };

    /** Mode index as the chain uses it: 0 or less is Soft, 2 or more is Punch. */
    static constexpr int clampMode (int mode) noexcept { return mode <= soft ? soft : (mode >= punch ? punch : hard); }

    /** Coefficients for a smoothed shape value (1 ... 8, i.e. 1 + 0.07 x "shape") and a mode. */
    static CurveParams computeCurveParams (float shape, int mode) noexcept;

    /** Shapes one sample. */
    static float applyCurve (float x, const CurveParams& params, int mode) noexcept
    {
        switch (clampMode (mode))
        {
            case soft:
                return applySoft (x, params);
            case hard:
                return applyHard (x, params);
            default:
                return applyPunch (x, params);
        }
    }

    static inline float applySoft (float x, const CurveParams& p) noexcept { return FastCurveMath::tanh (x * p.drive) * p.driveNorm; }

    static inline float applyHard (float x, const CurveParams& p) noexcept
    {
        return std::min (std::max (x, -p.threshold), p.threshold) * p.thresholdNorm;
    }

    static inline float applyPunch (float x, const CurveParams& p) noexcept
    {
        const float y = FastCurveMath::atan (x * p.drive) * p.driveNorm + FastCurveMath::sinQuarterTurns (x) * p.sineBlend;
        return std::min (std::max (y, -1.1f), 1.1f);
    }

    /** Mode as a compile-time constant, for the inner loops of the chain. */
    template <int modeIndex>
    static inline float apply (float x, const CurveParams& p) noexcept
    {
        if constexpr (modeIndex == soft)
            return applySoft (x, p);
        else if constexpr (modeIndex == hard)
            return applyHard (x, p);
        else
            return applyPunch (x, p);
    }
};
