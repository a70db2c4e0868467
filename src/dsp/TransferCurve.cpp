/*
 * Works out, per mode, the coefficients that applyCurve() uses for one smoothed shape value.
 */
#include "dsp/TransferCurve.h"

#include <juce_core/juce_core.h>

CurveParams TransferCurve::computeCurveParams (float shape, int mode) noexcept
{
    CurveParams p;

    switch (clampMode (mode))
    {
        case soft:
            // Shape 1 ... 8 gives a drive of 1.75 ... 7. driveNorm maps an input of 1 to an output
            // of 1, and slope is the curve's gain at zero.
            p.drive = 0.75f * shape + 1.0f;
            p.driveNorm = 1.0f / std::max (FastCurveMath::tanh (p.drive), 0.001f);
            p.slope = p.drive * p.driveNorm;
            break;

        case hard:
        {
            const float k = 0.75f * shape + 1.0f;
            const float g = FastCurveMath::tanh (k) / std::max (k, 0.001f);
            // The threshold is tanh(k) / k, kept within 0.05 ... 1. Scaling by its inverse brings
            // the threshold up to an output of 1.
            p.threshold = juce::jlimit (0.05f, 1.0f, g);
            p.thresholdNorm = 1.0f / std::max (p.threshold, 0.001f);
            p.slope = p.thresholdNorm;
            break;
        }

        default:
            p.drive = shape + 1.25f;
            p.driveNorm = 1.0f / std::max (FastCurveMath::atan (p.drive), 0.001f);
            // This is 0 up to shape 1 and rises to 0.16 at shape 8.
            p.sineBlend = 0.16f * juce::jlimit (0.0f, 1.0f, (shape - 1.0f) / 7.0f);
            p.slope = p.drive * p.driveNorm + p.sineBlend * juce::MathConstants<float>::halfPi;
            break;
    }

    return p;
}
