#pragma once

#include "dsp/TruePeakInterpolator.h"

#include <array>
#include <vector>

/** The true peak of a signal as a BS.1770 meter reads it: the largest magnitude of the samples
    and of the interpolated values between them, for the output read-out.

    prepare() allocates (message or host setup thread); reset() and process() run on the audio
    thread without allocating, locking or logging. */
class TruePeakMeter
{
public:
    static constexpr int maxChannels = 2;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** The block's true peak over its channels, linear; any length (longer blocks in slices). */
    float process (const float* const* channels, int numChannels, int numSamples) noexcept;

private:
    TruePeakInterpolator interpolator;
    int reach = 0;
    int maximumBlock = 0;
    std::array<std::vector<float>, maxChannels> input; // per channel: `reach` samples of the past, then the block
    std::vector<float> peaks;
};
