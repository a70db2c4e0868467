#include "dsp/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Close enough to unity to count as released.
constexpr float restingGain = 0.99999f;

// The interpolator's windowed sinc is symmetric, so its phases come in mirrored pairs (1 and 3
// of 4x) or mirror themselves (2 of 4x, 1 of 2x): each pair of input samples equally far from the
// interval's centre is summed (and differenced) once, halving the multiplies. Two mirrored phases
// y1, y3 give S = y1 + y3 and D = y1 - y3, and max (|y1|, |y3|) = (|S| + |D|) / 2.

// 4x: the largest of the three interpolated values between samples j - 6 and j - 5.
void intervalPeaks4 (const float* __restrict block, size_t n, const float* __restrict sumTaps, const float* __restrict differenceTaps, const float* __restrict middleTaps, float* __restrict peaks) noexcept
{
    for (size_t j = 0; j < n; ++j)
    {
        const float* x = block + j;
        float sum = 0.0f, difference = 0.0f, middle = 0.0f;
        for (int k = 0; k < 6; ++k)
        {
            const float a = x[-k], b = x[k - 11];
            sum += sumTaps[k] * (a + b);
            difference += differenceTaps[k] * (a - b);
            middle += middleTaps[k] * (a + b);
        }
        peaks[j] = std::max (std::abs (middle), 0.5f * (std::abs (sum) + std::abs (difference)));
    }
}

// 2x: the interpolated value between samples j - 12 and j - 11.
void intervalPeaks2 (const float* __restrict block, size_t n, const float* __restrict middleTaps, float* __restrict peaks) noexcept
{
    for (size_t j = 0; j < n; ++j)
    {
        const float* x = block + j;
        float middle = 0.0f;
        for (int k = 0; k < 12; ++k)
            middle += middleTaps[k] * (x[-k] + x[k - 23]);
        peaks[j] = std::abs (middle);
    }
}

int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

std::vector<std::vector<float>> TruePeakLimiter::phaseTapsFor (int factor)
{
    const auto phaseLength = static_cast<size_t> ((interpolationTaps - 1) / factor);
    std::vector<std::vector<float>> taps (static_cast<size_t> (factor - 1), std::vector<float> (phaseLength, 0.0f));
    constexpr double pi = 3.14159265358979323846;
    const double centre = (interpolationTaps - 1) / 2.0;

    for (int j = 0; j < interpolationTaps; ++j)
    {
        const int phase = j % factor;
        if (phase == 0)
            continue; // the sample points themselves

        const double m = j - centre;
        const double x = m * pi / factor;
        const double sinc = std::abs (m) < 1.0e-9 ? 1.0 : std::sin (x) / x;
        const double hann = 0.5 * (1.0 - std::cos (2.0 * pi * j / (interpolationTaps - 1)));
        taps[static_cast<size_t> (phase - 1)][static_cast<size_t> (j / factor)] = static_cast<float> (sinc * hann);
    }
    return taps;
}

int TruePeakLimiter::latencyFor (double sampleRate) noexcept
{
    // The detector's delay, the look-ahead, and as many samples again as the interpolator reaches
    // past a peak: the gain stays flat over every sample that shapes the peak's interpolation.
    return std::max (1, static_cast<int> (std::ceil (lookAheadSeconds * sampleRate))) + 2 * detectorDelayFor (interpolationFactorFor (sampleRate));
}

void TruePeakLimiter::prepare (double sampleRate, int maximumBlockSize)
{
    maximumBlock = std::max (1, maximumBlockSize);
    const int factor = interpolationFactorFor (sampleRate);
    const auto phases = phaseTapsFor (factor);
    const size_t half = phases.front().size() / 2;
    sumTaps.assign (half, 0.0f);
    differenceTaps.assign (half, 0.0f);
    middleTaps.assign (half, 0.0f);
    const auto& middle = phases[phases.size() / 2];
    for (size_t k = 0; k < half; ++k)
    {
        const auto& first = phases.front();
        const size_t mirror = first.size() - 1 - k;
        sumTaps[k] = first[k] + first[mirror];
        differenceTaps[k] = first[k] - first[mirror];
        middleTaps[k] = middle[k];
    }
    interpolationFactor = factor;
    detectorDelay = detectorDelayFor (factor);
    latency = latencyFor (sampleRate);
    window = latency - 2 * detectorDelay;
    history = std::max (latency, static_cast<int> (phases.front().size()));
    releaseCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate)));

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
        state.gain = 1.0f;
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
        if (interpolationFactor == 4)
            intervalPeaks4 (block, n, sumTaps.data(), differenceTaps.data(), middleTaps.data(), peaks);
        else
            intervalPeaks2 (block, n, middleTaps.data(), peaks);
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

float TruePeakLimiter::nextGain (GainState& state, float r, std::int64_t index, float g) noexcept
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

    g += (1.0f - g) * releaseCoefficient;
    return std::min (ramp, g >= restingGain ? 1.0f : g);
}

void TruePeakLimiter::computeGains (GainState& first, const float* firstNeed, float* firstGains, GainState& second, const float* secondNeed, float* secondGains, int numSamples) noexcept
{
    float g1 = first.gain, g2 = second.gain;
    std::int64_t index = sampleIndex;

    if (secondNeed == nullptr)
    {
        for (int j = 0; j < numSamples; ++j, ++index)
            firstGains[j] = g1 = nextGain (first, firstNeed[j], index, g1);
    }
    else
    {
        for (int j = 0; j < numSamples; ++j, ++index)
        {
            firstGains[j] = g1 = nextGain (first, firstNeed[j], index, g1);
            secondGains[j] = g2 = nextGain (second, secondNeed[j], index, g2);
        }
        second.gain = g2;
    }

    first.gain = g1;
}
