#include "reference/ExactHighPass.h"
#include "support/DspTestSupport.h"

#include "dsp/TransferCurve.h"

namespace
{
namespace P = ParameterIds;

// The DC high-pass must not add noise of its own: its poles sit so close to z = 1 (ever closer as
// the rate rises) that single-precision state wanders at low frequency, and the curve turns that
// wander into noise across the spectrum. Measured in a setting where the chain is linear (Hard
// curve below its threshold, no band shaping, nothing clipped), so the output is the high-passed
// input times the curve's gain.
class DspHighPassTest : public ::testing::TestWithParam<double>
{
};

TEST_P (DspHighPassTest, StaysWithin120DbOfTheExactFilter)
{
    const double rate = GetParam();
    DspHost host (rate, 512, 1);
    host.set (P::oversampling, 0.0f);
    host.setNearlyLinearWetPath();
    host.set (P::shape, 0.0f);
    host.prepare();

    // Offset, a low tone, a mid tone and noise; the high-passed sum stays below the Hard
    // threshold (0.54 at shape 0).
    const auto n = static_cast<size_t> (rate * 3.0);
    juce::Random random (3);
    std::vector<float> input (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        input[i] = static_cast<float> (0.05 + 0.18 * std::sin (juce::MathConstants<double>::twoPi * 31.0 * t) + 0.12 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t) + 0.05 * (random.nextDouble() * 2.0 - 1.0));
    }
    const auto output = host.run (input);

    const float gain = TransferCurve::computeCurveParams (1.0f, TransferCurve::hard).thresholdNorm;
    ExactHighPass exact (rate);
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const auto want = static_cast<double> (exact.process (input[i]) * gain);
        ASSERT_LT (std::abs (want), 0.99) << "the setting must stay linear";
        worst = std::max (worst, std::abs (static_cast<double> (output[i]) - want));
    }

    EXPECT_LT (worst, 1.0e-6) << "largest difference from the exact filter: " << juce::Decibels::gainToDecibels (worst, -400.0) << " dBFS";
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          DspHighPassTest,
                          ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& info)
                          { return std::to_string (static_cast<int> (info.param)); });
} // namespace
