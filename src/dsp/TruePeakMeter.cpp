/*
 * Reads the true peak of a block. Each channel slice is copied behind the `reach` samples kept
 * from the previous call, and the interpolator writes one peak per sample into `peaks`. The result
 * is the largest of those peaks and the raw magnitudes, over all channels.
 */
#include "dsp/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TruePeakMeter::prepare (double sampleRate, int maximumBlockSize)
{
    interpolator.prepare (sampleRate);
    reach = interpolator.getReach();
    maximumBlock = std::max (maximumBlockSize, 1);
    for (auto& channel : input)
        channel.assign (static_cast<size_t> (reach + maximumBlock), 0.0f);
    peaks.assign (static_cast<size_t> (maximumBlock), 0.0f);
}

void TruePeakMeter::reset() noexcept
{
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), 0.0f);
}

float TruePeakMeter::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    float largest = 0.0f;

    // Input longer than the prepared size runs in slices of at most maximumBlock, so `peaks` and
    // the buffers never overrun: 1000 samples prepared at 512 run as 512, then 488.
    for (int start = 0; start < numSamples; start += maximumBlock)
    {
        const int n = std::min (maximumBlock, numSamples - start);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& buffer = input[static_cast<size_t> (ch)];
            float* block = buffer.data() + reach;
            const float* x = channels[ch] + start;
            for (int j = 0; j < n; ++j)
                largest = std::max (largest, std::abs (x[j]));

            std::copy_n (x, n, block);
            interpolator.intervalPeaks (block, n, peaks.data());
            for (int j = 0; j < n; ++j)
                largest = std::max (largest, peaks[static_cast<size_t> (j)]);

            // The newest `reach` samples sit at [n, n + reach) after the copy. Moving them to the
            // front gives the next slice the past its interpolation reaches back into.
            std::memmove (buffer.data(), buffer.data() + n, static_cast<size_t> (reach) * sizeof (float));
        }
    }

    // A non-finite result reads as 0, so the read-out never shows NaN or infinity.
    return std::isfinite (largest) ? largest : 0.0f;
}
