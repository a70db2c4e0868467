// The sample-peak limiter after the peaks have passed: its gain comes back to exactly unity, at
// every rate, and the signal then passes untouched. A float gain released in its own terms stalls
// a few hundred-thousandths short of unity, where the release's steps fall below its precision.

#include "dsp/SamplePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class DspSamplePeakLimiterTest : public ::testing::TestWithParam<double>
{
};

TEST_P (DspSamplePeakLimiterTest, GainComesBackToUnityAfterThePeaks)
{
    const double rate = GetParam();
    constexpr float ceiling = 0.5f;
    constexpr int blockSize = 480;
    SamplePeakLimiter limiter;
    limiter.prepare (rate);

    // 50 ms of a sine twice the ceiling, then a quiet one for as long as the test runs.
    const auto burst = static_cast<int> (0.05 * rate);
    const auto length = static_cast<int> (0.6 * rate);
    std::vector<float> x (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        x[static_cast<size_t> (n)] = (n < burst ? 1.0f : 0.1f) * static_cast<float> (std::sin (2.0 * 3.14159265358979 * 440.0 * n / rate));

    std::vector<float> y (x);
    const std::vector<float> ceilings (blockSize, ceiling);
    for (int start = 0; start < length; start += blockSize)
    {
        float* channel = y.data() + start;
        limiter.process (&channel, 1, std::min (blockSize, length - start), ceilings.data());
    }

    EXPECT_EQ (limiter.getGain (0), 1.0f);
    // The last 100 ms come out as they went in.
    for (auto n = static_cast<size_t> (0.5 * rate); n < y.size(); ++n)
        ASSERT_EQ (y[n], x[n]) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          DspSamplePeakLimiterTest,
                          ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& info)
                          { return std::to_string (static_cast<int> (info.param)) + "Hz"; });
} // namespace
