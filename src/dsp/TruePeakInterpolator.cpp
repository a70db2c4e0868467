/*
 * Designs the Hann-windowed sinc phases, folds them by symmetry into the tap arrays the kernels
 * take, and passes each block to the kernel table that prepare() picked.
 */
#include "dsp/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

std::vector<std::vector<float>> TruePeakInterpolator::phaseTapsFor (int factor)
{
    // Each phase has (49 - 1) / factor taps: 12 at 4x and 24 at 2x. Every j below 48 with a
    // nonzero phase indexes inside that length.
    const auto phaseLength = static_cast<size_t> ((taps - 1) / factor);
    std::vector<std::vector<float>> result (static_cast<size_t> (factor - 1), std::vector<float> (phaseLength, 0.0f));
    constexpr double pi = 3.14159265358979323846;
    const double centre = (taps - 1) / 2.0;

    for (int j = 0; j < taps; ++j)
    {
        const int phase = j % factor;
        // Taps with j a multiple of the factor sit at whole-sample offsets from the centre (24).
        if (phase == 0)
            continue; // the sample points themselves

        const double m = j - centre;
        const double x = m * pi / factor;
        const double sinc = std::abs (m) < 1.0e-9 ? 1.0 : std::sin (x) / x;
        const double hann = 0.5 * (1.0 - std::cos (2.0 * pi * j / (taps - 1)));
        result[static_cast<size_t> (phase - 1)][static_cast<size_t> (j / factor)] = static_cast<float> (sinc * hann);
    }
    return result;
}

void TruePeakInterpolator::prepare (double sampleRate, InstructionSet set)
{
    // The AVX2 loops are used only when they were asked for and the CPU has them; in any other
    // case the SSE2 table is used.
    kernels = isInstructionSetAvailable (set) && set == InstructionSet::avx2Fma ? &truePeakKernelsAvx2Fma() : &truePeakKernelsSse2();
    factor = factorFor (sampleRate);
    const auto phases = phaseTapsFor (factor);
    const auto& first = phases.front();
    // At 4x this is phase 2, which mirrors itself. At 2x there is one phase, so first and middle
    // are the same.
    const auto& middle = phases[phases.size() / 2];
    // This gives half = 6 at 4x and 12 at 2x, which matches the kernels' inner loop counts.
    const size_t half = first.size() / 2;
    sumTaps.assign (half, 0.0f);
    differenceTaps.assign (half, 0.0f);
    middleTaps.assign (half, 0.0f);
    for (size_t k = 0; k < half; ++k)
    {
        const size_t mirror = first.size() - 1 - k;
        sumTaps[k] = first[k] + first[mirror];
        differenceTaps[k] = first[k] - first[mirror];
        middleTaps[k] = middle[k];
    }
}

void TruePeakInterpolator::intervalPeaks (const float* block, int n, float* peaks) const noexcept
{
    // Before prepare() the taps are empty and `peaks` is left untouched.
    if (n <= 0 || middleTaps.empty())
        return;

    if (factor == 4)
        kernels->intervalPeaks4 (block, n, sumTaps.data(), differenceTaps.data(), middleTaps.data(), peaks);
    else
        kernels->intervalPeaks2 (block, n, middleTaps.data(), peaks);
}
