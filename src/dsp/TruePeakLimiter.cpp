#include "dsp/TruePeakLimiter.h"

#include "dsp/LimiterRest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using LimiterRest::restingGain;

int TruePeakLimiter::latencyFor (double sampleRate) noexcept
{
    // The detector's delay, the look-ahead, and as many samples again as the interpolator reaches
    // past a peak: the gain stays flat over every sample that shapes the peak's interpolation.
    return std::max (1, static_cast<int> (std::ceil (lookAheadSeconds * sampleRate))) + 2 * TruePeakInterpolator::delayFor (TruePeakInterpolator::factorFor (sampleRate));
}

void TruePeakLimiter::prepare (double sampleRate, int maximumBlockSize, InstructionSet set)
{
    maximumBlock = std::max (1, maximumBlockSize);
    interpolator.prepare (sampleRate, set);
    detectorDelay = interpolator.getDelay();
    latency = latencyFor (sampleRate);
    window = latency - 2 * detectorDelay;
    history = std::max (latency, interpolator.getReach() + 1);
    releaseDecay = std::exp (-1.0 / (releaseSeconds * sampleRate));

    const auto block = static_cast<size_t> (maximumBlock);
    const auto span = static_cast<size_t> (window + 1);
    const auto reach = static_cast<size_t> (minimumSpan());
    for (auto& channel : input)
        channel.assign (static_cast<size_t> (history) + block, 0.0f);
    intervalPeak.assign (block + 1, 0.0f);
    for (auto& buffer : gains)
        buffer.assign (block, 0.0f);
    for (auto& state : states)
    {
        state.needs.assign (reach - 1 + block, 1.0f);
        state.minima.assign (span - 1 + block, 1.0f);
    }

    const auto chunk = static_cast<size_t> (chunkSize);
    minimumA.assign (reach - 1 + chunk, 0.0f);
    minimumB.assign (reach - 1 + chunk, 0.0f);
    prefixSums.assign (span + chunk, 0.0);
    ramp.assign (chunk, 0.0f);
    scan.assign (chunk, 0.0f);

    const double a = releaseDecay;
    decay.resize (chunk);
    growth.resize (chunk);
    for (size_t k = 0; k < chunk; ++k)
    {
        decay[k] = static_cast<float> (std::pow (a, static_cast<double> (k)));
        growth[k] = static_cast<float> (std::pow (a, -static_cast<double> (k)));
    }

    reset();
}

void TruePeakLimiter::reset() noexcept
{
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), 0.0f);

    for (auto& state : states)
    {
        std::fill (state.needs.begin(), state.needs.end(), 1.0f);
        std::fill (state.minima.begin(), state.minima.end(), 1.0f);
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
    const int reach = minimumSpan();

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
        const auto& kernels = interpolator.getKernels();
        float* needed = state.needs.data() + reach - 1;
        const int over = kernels.neededGains (peaks - 1, peaks, block - detectorDelay, ceiling, numSamples, needed);
        // A peak a hair over the limit may need a gain that rounds to 1: it counts as quiet.
        int lastOver = -1;
        if (over != 0)
            for (lastOver = numSamples - 1; lastOver >= 0 && needed[lastOver] >= 1.0f; --lastOver)
            {
            }

        // At rest every gain in the window is 1 and stays so: nothing to compute or keep.
        const bool limiting = lastOver >= 0 || ! isResting (state);
        if (limiting)
        {
            state.quietSamples = std::min (lastOver >= 0 ? numSamples - 1 - lastOver : state.quietSamples + numSamples, 4 * reach);
            computeGains (state, gains[c].data(), numSamples);
        }

        const float* delayed = input[c].data() + history - latency;
        float* out = channels[ch];
        if (limiting)
            kernels.applyGains (delayed, gains[c].data(), numSamples, out);
        else
        {
            std::copy_n (delayed, numSamples, out);
        }

        float* buffer = input[c].data();
        std::memmove (buffer, buffer + numSamples, static_cast<size_t> (history) * sizeof (float));
    }
}

void TruePeakLimiter::computeGains (GainState& state, float* gainsOut, int numSamples) noexcept
{
    const int reach = minimumSpan();
    const int span = window + 1;
    const auto& kernels = interpolator.getKernels();
    // 1 - gain this close to 0 may snap to rest within the next sample: the closed form stops there.
    constexpr double snapBand = 2.0 * (1.0 - restingGain);
    double u = state.reduction;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int m = std::min (chunkSize, numSamples - start);
        float* minima = state.minima.data() + span - 1 + start;
        kernels.slidingMinimum (state.needs.data() + start, reach - 1 + m, reach, minimumA.data(), minimumB.data(), minima);
        kernels.slidingMean (state.minima.data() + start, span - 1 + m, span, prefixSums.data(), ramp.data());

        // In u = 1 - gain the release is u[n] = max (1 - ramp[n], a u[n - 1]), so over the chunk
        // u[n] = a^n max (a u[-1], max over k <= n of (1 - ramp[k]) a^-k): a running maximum.
        float* out = gainsOut + start;
        const double carry = u;
        const bool carryNearRest = carry > 0.0 && carry <= snapBand;
        const int nearRest = kernels.release (ramp.data(), growth.data(), decay.data(), m, static_cast<float> (releaseDecay * carry), static_cast<float> (snapBand), scan.data(), out);
        u = carryNearRest || nearRest != 0 ? releaseSerially (ramp.data(), out, m, carry) : static_cast<double> (decay[static_cast<size_t> (m - 1)] * scan[static_cast<size_t> (m - 1)]);
    }
    state.reduction = u;

    std::memmove (state.needs.data(), state.needs.data() + numSamples, static_cast<size_t> (reach - 1) * sizeof (float));
    std::memmove (state.minima.data(), state.minima.data() + numSamples, static_cast<size_t> (span - 1) * sizeof (float));
}

double TruePeakLimiter::releaseSerially (const float* rampIn, float* out, int numSamples, double u) const noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        u *= releaseDecay;
        u = std::max (1.0 - u >= restingGain ? 0.0 : u, 1.0 - static_cast<double> (rampIn[j]));
        out[j] = static_cast<float> (1.0 - u);
    }
    return u;
}
