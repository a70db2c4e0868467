#include "dsp/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Close enough to unity to count as released.
constexpr double restingGain = 0.99999;

void minimumOfPairs (const float* __restrict a, float* __restrict b, int from, int to, int offset) noexcept
{
    for (int i = from; i < to; ++i)
        b[i] = std::min (a[i], a[i - offset]);
}

void offsetBy (double* __restrict x, int n, double offset) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] += offset;
}

void raiseTo (float* __restrict x, int n, float floor) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = std::max (x[i], floor);
}

/** out[i - span + 1] = the least of x[i - span + 1 ... i], for span - 1 <= i < length. Each pass
    doubles the width a value covers; a and b are scratch of `length` values. */
void slidingMinimum (const float* x, int length, int span, float* a, float* b, float* out) noexcept
{
    const float* from = x;
    int width = 1;
    for (; width * 2 <= span; width *= 2)
    {
        minimumOfPairs (from, a, width, length, width);
        from = a;
        std::swap (a, b);
    }
    // from[i] is the least of the `width` values ending at i; the rest of the span lies before them.
    const int rest = span - width;
    minimumOfPairs (from + span - 1, out, 0, length - span + 1, rest);
}

/** out[j] = the sum of x[j ... j + span - 1], for j <= length - span: differences of prefix
    sums in double (`prefix`, length + 1 values), exact for whole numbers. The prefix sums run as
    four independent sums over the quarters (the processor overlaps them), then offset. */
void slidingSum (const float* x, int length, int span, double* prefix, float* out) noexcept
{
    const int q = length / 4;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    prefix[0] = 0.0;
    double* p = prefix + 1;
    for (int i = 0; i < q; ++i)
    {
        p[i] = s0 += static_cast<double> (x[i]);
        p[q + i] = s1 += static_cast<double> (x[q + i]);
        p[2 * q + i] = s2 += static_cast<double> (x[2 * q + i]);
        p[3 * q + i] = s3 += static_cast<double> (x[3 * q + i]);
    }
    offsetBy (p + q, q, s0);
    offsetBy (p + 2 * q, q, s0 + s1);
    offsetBy (p + 3 * q, q, s0 + s1 + s2);
    double sum = s0 + s1 + s2 + s3;
    for (int i = 4 * q; i < length; ++i)
        p[i] = sum += static_cast<double> (x[i]);

    const int count = length - span + 1;
    for (int j = 0; j < count; ++j)
        out[j] = static_cast<float> (prefix[j + span] - prefix[j]);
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
        int over = 0;
        float* needed = state.needs.data() + reach - 1;
        const float* around = block - detectorDelay;
        const float* before = peaks - 1;
        for (size_t j = 0; j < n; ++j)
        {
            const float p = std::max (std::max (before[j], peaks[j]), std::abs (around[j]));
            const float limit = ceiling[j];
            over |= static_cast<int> (p > limit);
            needed[j] = limit / std::max (p, limit);
        }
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
        {
            const float* g = gains[c].data();
            for (size_t j = 0; j < n; ++j)
                out[j] = delayed[j] * g[j];
        }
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
    const auto spanValue = static_cast<float> (span);
    // 1 - gain this close to 0 may snap to rest within the next sample: the closed form stops there.
    constexpr double snapBand = 2.0 * (1.0 - restingGain);
    double u = state.reduction;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int m = std::min (chunkSize, numSamples - start);
        float* minima = state.minima.data() + span - 1 + start;
        slidingMinimum (state.needs.data() + start, reach - 1 + m, reach, minimumA.data(), minimumB.data(), minima);
        slidingSum (state.minima.data() + start, span - 1 + m, span, prefixSums.data(), ramp.data());
        for (int j = 0; j < m; ++j)
            ramp[static_cast<size_t> (j)] = std::min (1.0f, ramp[static_cast<size_t> (j)] / spanValue);

        // In u = 1 - gain the release is u[n] = max (1 - ramp[n], a u[n - 1]), so over the chunk
        // u[n] = a^n max (a u[-1], max over k <= n of (1 - ramp[k]) a^-k): a running maximum,
        // taken as four independent runs over the chunk's quarters (the processor overlaps them),
        // each then raised to the maxima of the quarters before it.
        float* w = scan.data();
        for (int j = 0; j < m; ++j)
            w[j] = (1.0f - ramp[static_cast<size_t> (j)]) * growth[static_cast<size_t> (j)];

        const double carry = u;
        const int q = m / 4;
        float run0 = static_cast<float> (releaseDecay * carry), run1 = 0.0f, run2 = 0.0f, run3 = 0.0f;
        for (int i = 0; i < q; ++i)
        {
            run0 = w[i] = std::max (run0, w[i]);
            run1 = w[q + i] = std::max (run1, w[q + i]);
            run2 = w[2 * q + i] = std::max (run2, w[2 * q + i]);
            run3 = w[3 * q + i] = std::max (run3, w[3 * q + i]);
        }
        run1 = std::max (run0, run1);
        run2 = std::max (run1, run2);
        run3 = std::max (run2, run3);
        raiseTo (w + q, q, run0);
        raiseTo (w + 2 * q, q, run1);
        raiseTo (w + 3 * q, q, run2);
        for (int j = 4 * q; j < m; ++j)
            run3 = w[j] = std::max (run3, w[j]);

        float* out = gainsOut + start;
        int nearRest = static_cast<int> (carry > 0.0 && carry <= snapBand);
        const auto band = static_cast<float> (snapBand);
        for (int j = 0; j < m; ++j)
        {
            const float reduction = decay[static_cast<size_t> (j)] * w[j];
            nearRest |= static_cast<int> (reduction > 0.0f) & static_cast<int> (reduction <= band);
            out[j] = 1.0f - reduction;
        }
        u = nearRest != 0 ? releaseSerially (ramp.data(), out, m, carry) : static_cast<double> (decay[static_cast<size_t> (m - 1)] * w[m - 1]);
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
