#pragma once

#include "dsp/InstructionSet.h"
#include "dsp/TruePeakKernels.h"

#include <vector>

/** The interpolation BS.1770 true-peak meters use, a 49-tap Hann-windowed sinc: 4x below 96 kHz,
    2x from there on (where the meters' own 2x points fall on the same time grid). It finds the
    largest interpolated magnitude in the interval before each sample, for the true-peak limiter's
    detector and for the output's true-peak read-out.

    The windowed sinc is symmetric, so its phases come in mirrored pairs (1 and 3 of 4x) or mirror
    themselves (2 of 4x, 1 of 2x): each pair of input samples equally far from the interval's
    centre is summed (and differenced) once, halving the multiplies.

    prepare() allocates; intervalPeaks() never allocates, locks or logs. */
class TruePeakInterpolator
{
public:
    static constexpr int taps = 49;

    /** The interpolation factor at a sample rate. */
    static int factorFor (double sampleRate) noexcept { return sampleRate < 96000.0 ? 4 : 2; }

    /** Samples each interpolation phase reads; the values between samples n - d and n - d + 1
        (d = delayFor) at offsets f / factor are sum over k of taps[f - 1][k] * x[n - k]. */
    static std::vector<std::vector<float>> phaseTapsFor (int factor);

    /** How many samples late the interpolation knows the interval before a sample. */
    static int delayFor (int factor) noexcept { return (taps - 1) / 2 / factor; }

    /** Designs the interpolation for `sampleRate`; its loops run in `set` where the CPU has it. */
    void prepare (double sampleRate, InstructionSet set = fastestInstructionSet());

    /** The loops prepare() chose. */
    const TruePeakKernels& getKernels() const noexcept { return *kernels; }

    int getFactor() const noexcept { return factor; }
    int getDelay() const noexcept { return delayFor (factor); }

    /** Input samples the interpolation reads before the first of a block. */
    int getReach() const noexcept { return (taps - 1) / factor - 1; }

    /** For each of `n` samples of `block` (with getReach() samples of the past in front of it),
        the largest interpolated magnitude between samples j - getDelay() - 1 and j - getDelay(). */
    void intervalPeaks (const float* block, int n, float* peaks) const noexcept;

private:
    int factor = 4;
    const TruePeakKernels* kernels = &truePeakKernelsSse2();
    // Half the taps of the first and the middle interpolated phase, folded by their symmetry:
    // the first phase's taps plus and minus its mirror phase's, and the middle phase's.
    std::vector<float> sumTaps, differenceTaps, middleTaps;
};
