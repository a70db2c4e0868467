#pragma once

/** Transfer-curve coefficients for one base-rate sample, derived from the smoothed "shape" value
    and the mode. The default is the neutral record, which leaves every curve unscaled. */
struct CurveParams
{
    float drive = 1.0f;
    float driveNorm = 1.0f;
    float threshold = 1.0f;
    float thresholdNorm = 1.0f;
    float sineBlend = 0.0f;
    float slope = 1.0f; // the curve's gain for small signals, which the delta's linear path uses
};
