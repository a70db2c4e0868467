#pragma once

#include "dsp/CurveParams.h"
#include "dsp/TransferCurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

/** The chain's per-sample arithmetic and the loops built from it. Only ClipperChain.cpp includes
    this header: it is compiled with the flags that let GCC if-convert and vectorise these loops
    (cmake/BrevalonCore.cmake), and the renders depend on every loop being compiled there alike.
    Nothing here allocates, locks or keeps state. */
namespace ChainKernels
{
inline float limit (float y, float ceiling) noexcept { return y < -ceiling ? -ceiling : std::min (ceiling, y); }

// Band shaping around the curve: "edge" pushes the high band into it, "low protect" holds part of
// the low band back from it and adds a smaller part back after it. Both controls arrive as 0 ... 1.
constexpr float edgeWeight = 1.5f;
constexpr float lowProtectHoldBack = 0.28f;
constexpr float lowProtectAddBack = 0.2f;

inline float shapedInput (float u, float edge, float hi, float lowProtect, float lo) noexcept
{
    return u + edgeWeight * edge * hi - lowProtectHoldBack * lowProtect * lo;
}

inline float lowAddBack (float lowProtect, float lo) noexcept { return lowProtectAddBack * lowProtect * lo; }

// The wet sample mixed with the dry one, then master gain and power around the dry sample.
inline float mixWithDry (float wet, float dry, float mix, float masterGain, float power) noexcept
{
    return (((wet - dry) * mix + dry) * masterGain - dry) * power + dry;
}

// Where a block's curve coefficients come from: one set for the whole block, or one per base-rate
// sample. Both give the loops below one body.
struct FixedCurve
{
    CurveParams params;
    const CurveParams& at (size_t) const noexcept { return params; }
};

struct CurvePerSample
{
    const CurveParams* params;
    const CurveParams& at (size_t i) const noexcept { return params[i]; }
};

// One sample through the curve of a fixed mode: curve, add-back, output gain and ceiling; `excess`
// gets how far the ceiling cut. `i` is the base-rate sample whose coefficients apply.
template <int modeIndex, typename Curve>
float curveSample (float v, float addBack, float outputGain, float ceiling, const Curve& curve, size_t i, float& excess) noexcept
{
    const float y = (TransferCurve::apply<modeIndex> (v, curve.at (i)) + addBack) * outputGain;
    const float z = limit (y, ceiling);
    excess = std::abs (y - z);
    return z;
}

// The same while a mode or oversampling switch crossfades: the old path's curve blended towards
// the new one's by the blend's gain.
template <typename Blend>
float blendedSample (float v, float addBack, float outputGain, float ceiling, const Blend& curve, size_t i, float& excess) noexcept
{
    const float y = (TransferCurve::applyCurve (v, curve.fromParams[i], curve.fromMode) + addBack) * outputGain;
    float z = limit (y, ceiling);
    float e = std::abs (y - z);
    if (curve.gains != nullptr)
    {
        const float yTo = (TransferCurve::applyCurve (v, curve.toParams[i], curve.toMode) + addBack) * outputGain;
        const float zTo = limit (yTo, ceiling);
        z += curve.gains[i] * (zTo - z);
        e += curve.gains[i] * (std::abs (yTo - zTo) - e);
    }
    excess = e;
    return z;
}

// The oversampled pass over one channel: `up` in place, controls held per base-rate sample.
template <int modeIndex, int factor, typename Curve>
void shapeOversampled (float* __restrict up,
                       const float* __restrict addBack,
                       const float* __restrict outputGain,
                       const float* __restrict ceiling,
                       float* __restrict excess,
                       const Curve curve,
                       int numSub) noexcept
{
    for (int k = 0; k < numSub; ++k)
    {
        const auto i = static_cast<size_t> (k / factor);
        if constexpr (modeIndex < 0)
            up[k] = blendedSample (up[k], addBack[k], outputGain[k], ceiling[k], curve, i, excess[k]);
        else
            up[k] = curveSample<modeIndex> (up[k], addBack[k], outputGain[k], ceiling[k], curve, i, excess[k]);
    }
}

// Direct path after the filters, in place on x. Kept out of line: inlined into its caller, the
// loop loses its vectorisation with a fixed curve (the chain's rows in the benchmark).
template <int modeIndex, typename Curve>
[[gnu::noinline]] void shapeDirect (float* __restrict x,
                                    const float* __restrict u,
                                    const float* __restrict lo,
                                    const float* __restrict hi,
                                    const float* __restrict edge,
                                    const float* __restrict lowProtect,
                                    const float* __restrict outputGain,
                                    const float* __restrict ceiling,
                                    const float* __restrict mix,
                                    const float* __restrict masterGain,
                                    const float* __restrict power,
                                    float* __restrict excess,
                                    const Curve curve,
                                    int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float v = shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]);
        const float z = curveSample<modeIndex> (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, static_cast<size_t> (j), excess[j]);
        x[j] = mixWithDry (z, x[j], mix[j], masterGain[j], power[j]);
    }
}

// The direct path's wet signal alone, for the limiter that runs before the mix.
template <int modeIndex, typename Curve>
void shapeDirectWet (float* __restrict wet,
                     const float* __restrict u,
                     const float* __restrict lo,
                     const float* __restrict hi,
                     const float* __restrict edge,
                     const float* __restrict lowProtect,
                     const float* __restrict outputGain,
                     const float* __restrict ceiling,
                     float* __restrict excess,
                     const Curve curve,
                     int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float v = shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]);
        const auto i = static_cast<size_t> (j);
        if constexpr (modeIndex < 0)
            wet[j] = blendedSample (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, i, excess[j]);
        else
            wet[j] = curveSample<modeIndex> (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, i, excess[j]);
    }
}

// The direct path's wet signal with the curve replaced by its small-signal gain and no ceiling:
// what the delta subtracts.
inline void linearDirect (float* __restrict linear,
                          const float* __restrict u,
                          const float* __restrict lo,
                          const float* __restrict hi,
                          const float* __restrict edge,
                          const float* __restrict lowProtect,
                          const float* __restrict outputGain,
                          const float* __restrict slope,
                          int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
        linear[j] = (slope[j] * shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]) + lowAddBack (lowProtect[j], lo[j])) * outputGain[j];
}

// Sums with eight independent partial sums, so the compiler can keep them in vector lanes.
inline float laneSum (const float* data, int numSamples) noexcept
{
    float lanes[8] {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (int l = 0; l < 8; ++l)
            lanes[l] += data[i + l];
    float sum = 0.0f;
    for (; i < numSamples; ++i)
        sum += data[i];
    for (float lane : lanes)
        sum += lane;
    return sum;
}

inline float lanePeak (const float* data, int numSamples, float peak) noexcept
{
    float lanes[8] {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (int l = 0; l < 8; ++l)
        {
            const float a = std::abs (data[i + l]);
            lanes[l] = lanes[l] < a ? a : lanes[l];
        }
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (data[i]));
    for (float lane : lanes)
        peak = std::max (peak, lane);
    return peak;
}
} // namespace ChainKernels
