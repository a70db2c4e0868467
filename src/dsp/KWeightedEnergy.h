#pragma once

#include <array>
#include <cstddef>

/** BS.1770 loudness measurement's front end: K-weighting (the high shelf and the high-pass of
    the standard, designed for the sample rate as the render tool's meter designs them) and the
    mean square summed over channels, delivered in hops of `hopSeconds`.

    prepare() on the message or host setup thread; reset() and process() on the audio thread,
    never allocating, locking or logging. */
class KWeightedEnergy
{
public:
    static constexpr int maxChannels = 2;
    static constexpr double hopSeconds = 0.01;

    void prepare (double sampleRate);
    void reset() noexcept;

    int getHopLength() const noexcept { return hopLength; }

    /** K-weights `numSamples` of each channel and calls onHop (energy) for every hop the block
        completes: the hop's mean square, summed over the channels (BS.1770 weights 1 for left
        and right, and a mono signal is one channel). */
    template <typename OnHop>
    void process (const float* const* channels, int numChannels, int numSamples, OnHop&& onHop) noexcept
    {
        numChannels = numChannels < maxChannels ? numChannels : maxChannels;
        int done = 0;
        while (done < numSamples)
        {
            const int n = numSamples - done < hopLength - hopPosition ? numSamples - done : hopLength - hopPosition;
            for (int ch = 0; ch < numChannels; ++ch)
                hopSum += weighAndSquare (static_cast<std::size_t> (ch), channels[ch] + done, n);

            done += n;
            hopPosition += n;
            if (hopPosition == hopLength)
            {
                onHop (hopSum / static_cast<double> (hopLength));
                hopSum = 0.0;
                hopPosition = 0;
            }
        }
    }

private:
    /** Sum of the squares of `n` K-weighted samples of one channel. */
    double weighAndSquare (std::size_t channel, const float* x, int n) noexcept;

    struct Stage
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    Stage shelf, highPass;
    // Per channel, the two stages' transposed direct form II states.
    std::array<std::array<double, 4>, maxChannels> states {};
    int hopLength = 480;
    int hopPosition = 0;
    double hopSum = 0.0;
};
