// The true-peak limiter's gain computer, taken a chunk at a time with a closed-form release,
// against a plain one-sample-at-a-time model of the same limiter: bursts over the ceiling between
// stretches of silence long enough for the gain to come back to rest, in blocks of every kind of
// length (one sample, shorter and longer than a chunk) at rates with 4x and 2x interpolation, with
// the SSE2 and the AVX2 loops.

#include "dsp/InstructionSet.h"
#include "dsp/TruePeakInterpolator.h"
#include "dsp/TruePeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace
{
/** Loud noise bursts (up to 4x the ceiling) with a sine under them, then silence and a quiet
    sine, so the gain ramps down, holds, releases and rests again, more than once. */
std::vector<float> burstSignal (double rate)
{
    const auto length = static_cast<size_t> (1.6 * rate);
    std::vector<float> x (length, 0.0f);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double> (n) / rate;
        const float tone = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 997.0 * t));
        const bool burst = t < 0.15 || (t > 0.9 && t < 0.95);
        x[n] = burst ? 2.0f * noise (random) + tone : 0.1f * tone;
    }
    return x;
}

/** The limiter as one loop per sample, in double: the gain each sample's peak needs, their
    running minimum over the span, its average over the look-ahead and the one-pole release that
    never rises above it. Output n is input n - latency times gain n. */
std::vector<float> modelOutput (const std::vector<float>& x, double rate, float ceiling, int latency)
{
    TruePeakInterpolator interpolator;
    interpolator.prepare (rate, InstructionSet::sse2);
    const auto reach = static_cast<size_t> (std::max (interpolator.getReach(), 0));
    const int d = interpolator.getDelay();
    const int window = latency - 2 * d;
    const int span = window + 1 + 2 * d;
    // A bound GCC 12 can see: without it, -O3 warns of an impossible allocation size.
    const size_t length = std::min<size_t> (x.size(), size_t { 1 } << 24);

    std::vector<float> padded (reach + length, 0.0f);
    std::copy (x.begin(), x.end(), padded.begin() + static_cast<std::ptrdiff_t> (reach));
    std::vector<float> peaks (length + 1, 0.0f);
    interpolator.intervalPeaks (padded.data() + reach, static_cast<int> (length), peaks.data() + 1);

    std::vector<double> need (length, 1.0);
    for (size_t j = 0; j < length; ++j)
    {
        const float around = j >= static_cast<size_t> (d) ? std::abs (x[j - static_cast<size_t> (d)]) : 0.0f;
        const float p = std::max (std::max (peaks[j], peaks[j + 1]), around);
        need[j] = p > ceiling ? static_cast<double> (ceiling / p) : 1.0;
    }

    std::vector<double> minimum (length, 1.0);
    for (size_t j = 0; j < length; ++j)
        for (size_t k = j >= static_cast<size_t> (span - 1) ? j - static_cast<size_t> (span - 1) : 0; k <= j; ++k)
            minimum[j] = std::min (minimum[j], need[k]);

    const double release = 1.0 - std::exp (-1.0 / (TruePeakLimiter::releaseSeconds * rate));
    std::vector<float> out (length, 0.0f);
    double g = 1.0;
    for (size_t j = 0; j < length; ++j)
    {
        double sum = 0.0;
        for (long k = static_cast<long> (j) - window; k <= static_cast<long> (j); ++k)
            sum += k >= 0 ? minimum[static_cast<size_t> (k)] : 1.0;
        g += (1.0 - g) * release;
        g = std::min (sum / (window + 1), g >= 0.99999 ? 1.0 : g);
        const float in = j >= static_cast<size_t> (latency) ? x[j - static_cast<size_t> (latency)] : 0.0f;
        out[j] = static_cast<float> (in * g);
    }
    return out;
}

/** x through a limiter prepared for `set`, in blocks of blockSize. */
std::vector<float> limited (const std::vector<float>& x, double rate, int blockSize, float ceiling, InstructionSet set, int& latency)
{
    TruePeakLimiter limiter;
    limiter.prepare (rate, blockSize, set);
    latency = limiter.getLatency();

    std::vector<float> y (x);
    const auto block = static_cast<size_t> (std::max (blockSize, 1));
    const std::vector<float> ceilings (block, ceiling);
    for (size_t start = 0; start < y.size(); start += block)
    {
        float* channel = y.data() + start;
        const int n = static_cast<int> (std::min (block, y.size() - start));
        limiter.process (&channel, 1, n, ceilings.data());
    }
    return y;
}

struct LimiterCase
{
    double rate;
    int blockSize;
    InstructionSet instructionSet;
};

class DspTruePeakLimiterTest : public ::testing::TestWithParam<LimiterCase>
{
};

TEST_P (DspTruePeakLimiterTest, BlockwiseGainsMatchThePlainModel)
{
    const auto c = GetParam();
    if (! isInstructionSetAvailable (c.instructionSet))
        GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
    constexpr float ceiling = 0.8f;
    const auto x = burstSignal (c.rate);

    int latency = 0;
    const auto y = limited (x, c.rate, c.blockSize, ceiling, c.instructionSet, latency);
    ASSERT_EQ (latency, TruePeakLimiter::latencyFor (c.rate));

    // The AVX2 loops give the SSE2 loops' results bit for bit.
    if (c.instructionSet != InstructionSet::sse2)
    {
        int baselineLatency = 0;
        EXPECT_TRUE (y == limited (x, c.rate, c.blockSize, ceiling, InstructionSet::sse2, baselineLatency));
    }

    const auto expected = modelOutput (x, c.rate, ceiling, latency);
    double worst = 0.0;
    size_t where = 0;
    for (size_t n = 0; n < y.size(); ++n)
    {
        const double error = std::abs (static_cast<double> (y[n]) - static_cast<double> (expected[n]));
        if (error > worst)
        {
            worst = error;
            where = n;
        }
    }
    EXPECT_LT (worst, 2.0e-6) << "at sample " << where << " of " << y.size();

    // The quiet stretches come out untouched once the gain has come back to rest.
    const auto rested = static_cast<size_t> (0.85 * c.rate);
    EXPECT_EQ (y[rested], x[rested - static_cast<size_t> (latency)]);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks,
                          DspTruePeakLimiterTest,
                          ::testing::Values (LimiterCase { 44100.0, 1, InstructionSet::sse2 },
                                             LimiterCase { 44100.0, 513, InstructionSet::sse2 },
                                             LimiterCase { 48000.0, 256, InstructionSet::sse2 },
                                             LimiterCase { 48000.0, 1000, InstructionSet::sse2 },
                                             LimiterCase { 96000.0, 300, InstructionSet::sse2 },
                                             LimiterCase { 192000.0, 4096, InstructionSet::sse2 },
                                             LimiterCase { 44100.0, 513, InstructionSet::avx2Fma },
                                             LimiterCase { 48000.0, 1000, InstructionSet::avx2Fma },
                                             LimiterCase { 96000.0, 300, InstructionSet::avx2Fma },
                                             LimiterCase { 192000.0, 4096, InstructionSet::avx2Fma }),
                          [] (const auto& info)
                          {
                              return std::to_string (static_cast<int> (info.param.rate)) + "Hz_block" + std::to_string (info.param.blockSize)
                                     + (info.param.instructionSet == InstructionSet::sse2 ? "_sse2" : "_avx2fma");
                          });
} // namespace
