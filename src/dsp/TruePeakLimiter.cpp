#include "dsp/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Close enough to unity to count as released.
constexpr double restingGain = 0.99999;

int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

int TruePeakLimiter::latencyFor (double sampleRate) noexcept
{
    // The detector's delay, the look-ahead, and as many samples again as the interpolator reaches
    // past a peak: the gain stays flat over every sample that shapes the peak's interpolation.
    return std::max (1, static_cast<int> (std::ceil (lookAheadSeconds * sampleRate))) + 2 * TruePeakInterpolator::delayFor (TruePeakInterpolator::factorFor (sampleRate));
}

void TruePeakLimiter::prepare (double sampleRate, int maximumBlockSize)
{
    maximumBlock = std::max (1, maximumBlockSize);
    interpolator.prepare (sampleRate);
    detectorDelay = interpolator.getDelay();
    latency = latencyFor (sampleRate);
    window = latency - 2 * detectorDelay;
    history = std::max (latency, interpolator.getReach() + 1);
    releaseDecay = std::exp (-1.0 / (releaseSeconds * sampleRate));

    const auto block = static_cast<size_t> (maximumBlock);
    for (auto& channel : input)
        channel.assign (static_cast<size_t> (history) + block, 0.0f);
    intervalPeak.assign (block + 1, 0.0f);
    for (auto* perChannel : { &need, &gains })
        for (auto& buffer : *perChannel)
            buffer.assign (block, 0.0f);
    inverseSpan = 1.0 / static_cast<double> (window + 1);

    const int ringSize = nextPowerOfTwo (minimumSpan() + 1);
    ringMask = ringSize - 1;
    for (auto& state : states)
    {
        state.minValues.assign (static_cast<size_t> (ringSize), 1.0f);
        state.minIndexes.assign (static_cast<size_t> (ringSize), 0);
        state.averageRing.assign (static_cast<size_t> (window + 1), 1.0f);
    }

    reset();
}

void TruePeakLimiter::reset() noexcept
{
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), 0.0f);

    sampleIndex = 0;
    for (auto& state : states)
    {
        state.minHead = 0;
        state.minSize = 0;
        std::fill (state.averageRing.begin(), state.averageRing.end(), 1.0f);
        state.averagePosition = 0;
        state.averageSum = static_cast<double> (state.averageRing.size());
        state.reduction = 0.0;
        state.quietSamples = 2 * minimumSpan();
        state.lastIntervalPeak = 0.0f;
    }
}

void TruePeakLimiter::process (float* const* channels, int numChannels, int numSamples, const float* ceiling) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    numSamples = std::min (numSamples, maximumBlock);
    if (numSamples <= 0)
        return;

    const auto n = static_cast<size_t> (numSamples);
    std::array<bool, maxChannels> limiting {};

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        auto& state = states[c];
        float* block = input[c].data() + history;
        std::copy_n (channels[ch], numSamples, block);

        // The interval before each sample's: the last block's last one, then this block's.
        float* peaks = intervalPeak.data() + 1;
        peaks[-1] = state.lastIntervalPeak;
        interpolator.intervalPeaks (block, numSamples, peaks);
        state.lastIntervalPeak = peaks[n - 1];

        // The peak around sample j - d: itself and the intervals on either side of it.
        int over = 0;
        float* needed = need[c].data();
        const float* around = block - detectorDelay;
        const float* before = peaks - 1;
        for (size_t j = 0; j < n; ++j)
        {
            const float p = std::max (std::max (before[j], peaks[j]), std::abs (around[j]));
            const float limit = ceiling[j];
            over |= static_cast<int> (p > limit);
            needed[j] = p > limit ? limit / p : 1.0f;
        }

        limiting[c] = over != 0 || ! isResting (state);
        if (! limiting[c])
            state.minSize = 0; // every gain in the window is 1: the minimum and the average stay at rest
    }

    // Both channels' gains in one pass: their release recursions are independent, so the
    // processor overlaps them.
    if (numChannels == 2 && limiting[0] && limiting[1])
    {
        computeGains (states[0], need[0].data(), gains[0].data(), states[1], need[1].data(), gains[1].data(), numSamples);
    }
    else
    {
        for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
            if (limiting[c])
                computeGains (states[c], need[c].data(), gains[c].data(), states[c], nullptr, nullptr, numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        float* buffer = input[c].data();
        const float* delayed = buffer + history - latency;
        float* out = channels[ch];

        if (limiting[c])
        {
            const float* g = gains[c].data();
            for (size_t j = 0; j < n; ++j)
                out[j] = delayed[j] * g[j];
        }
        else
        {
            std::copy_n (delayed, numSamples, out);
        }

        std::memmove (buffer, buffer + numSamples, static_cast<size_t> (history) * sizeof (float));
    }

    sampleIndex += numSamples;
}

double TruePeakLimiter::nextReduction (GainState& state, float r, std::int64_t index, double u) noexcept
{
    const int span = window + 1;
    const int reach = minimumSpan();
    state.quietSamples = r < 1.0f ? 0 : std::min (state.quietSamples + 1, 4 * reach);

    // Running minimum of the needed gains over the last `reach` samples: the look-ahead and the
    // interpolator's reach on either side. Only gains below 1 enter the deque; an empty one
    // stands for 1, the common case between peaks.
    if (r < 1.0f)
    {
        while (state.minSize > 0 && state.minValues[static_cast<size_t> ((state.minHead + state.minSize - 1) & ringMask)] >= r)
            --state.minSize;
        const auto back = static_cast<size_t> ((state.minHead + state.minSize) & ringMask);
        state.minValues[back] = r;
        state.minIndexes[back] = index;
        ++state.minSize;
    }
    while (state.minSize > 0 && state.minIndexes[static_cast<size_t> (state.minHead)] <= index - reach)
    {
        state.minHead = (state.minHead + 1) & ringMask;
        --state.minSize;
    }
    const float minimum = state.minSize > 0 ? state.minValues[static_cast<size_t> (state.minHead)] : 1.0f;

    // Averaged over the look-ahead, the minimum ramps down to each peak's gain by the time that
    // peak leaves the delay.
    auto& oldest = state.averageRing[static_cast<size_t> (state.averagePosition)];
    state.averageSum += static_cast<double> (minimum) - static_cast<double> (oldest);
    oldest = minimum;
    state.averagePosition = state.averagePosition + 1 == span ? 0 : state.averagePosition + 1;
    const float ramp = std::min (1.0f, static_cast<float> (state.averageSum * inverseSpan));

    // The release in 1 - gain, in double: a float gain this close to unity cannot take a step
    // smaller than half a unit in its last place, and would stall just short of rest for good.
    u *= releaseDecay;
    return std::max (1.0 - u >= restingGain ? 0.0 : u, 1.0 - static_cast<double> (ramp));
}

void TruePeakLimiter::computeGains (GainState& first, const float* firstNeed, float* firstGains, GainState& second, const float* secondNeed, float* secondGains, int numSamples) noexcept
{
    double u1 = first.reduction, u2 = second.reduction;
    std::int64_t index = sampleIndex;

    if (secondNeed == nullptr)
    {
        for (int j = 0; j < numSamples; ++j, ++index)
        {
            u1 = nextReduction (first, firstNeed[j], index, u1);
            firstGains[j] = static_cast<float> (1.0 - u1);
        }
    }
    else
    {
        for (int j = 0; j < numSamples; ++j, ++index)
        {
            u1 = nextReduction (first, firstNeed[j], index, u1);
            u2 = nextReduction (second, secondNeed[j], index, u2);
            firstGains[j] = static_cast<float> (1.0 - u1);
            secondGains[j] = static_cast<float> (1.0 - u2);
        }
        second.reduction = u2;
    }

    first.reduction = u1;
}
