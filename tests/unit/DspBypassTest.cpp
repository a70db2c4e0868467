#include "support/DspTestSupport.h"

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;

// The host's bypass switch must sound as "power" off does: the input delayed by the latency the
// host compensates for, reached through the same smooth ramp. Passing the input straight through
// would play the track early by the latency.
class DspBypassTest : public ::testing::TestWithParam<int>
{
};

TEST_P (DspBypassTest, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    DspHost host (48000.0, 256, 2);
    host.set (P::oversampling, static_cast<float> (GetParam()));
    host.set (P::input, 12.0f);
    host.prepare();
    const auto latency = static_cast<size_t> (host->getLatencySamples());

    const auto input = whiteNoise (9600, 0.9, 21);
    const auto output = host.run (input, true);

    // Settled once the 20 ms power ramp has run out.
    const size_t settled = 960 + latency;
    for (size_t i = settled; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - latency]) << "sample " << i << ", latency " << latency;
}

TEST_P (DspBypassTest, TogglingBypassDuringASineStepsNoMoreThanTheSignal)
{
    DspHost host (48000.0, 256, 2);
    host.set (P::oversampling, static_cast<float> (GetParam()));
    host.prepare();

    const auto input = sine (48000, 440.0, 0.5, 48000.0);
    std::vector<float> output;
    std::vector<size_t> toggles;
    for (size_t start = 0, block = 0; start < input.size(); start += 256, ++block)
    {
        const bool bypassed = (block / 15) % 2 == 1;
        if (block > 0 && block % 15 == 0)
            toggles.push_back (start);
        const auto processed = host.run (slice (input, start, std::min (start + 256, input.size())), bypassed);
        output.insert (output.end(), processed.begin(), processed.end());
    }

    // The signal's own steps: processed (before the first toggle) and bypassed (settled, late in
    // the first bypassed stretch).
    const float own = std::max (largestStep (output, 2000, toggles[0]), largestStep (output, toggles[0] + 2000, toggles[1]));
    const float across = largestStep (output, toggles[0], output.size());
    EXPECT_LE (across, 1.1f * own) << "own step " << own;
}

INSTANTIATE_TEST_SUITE_P (EveryOversamplingChoice, DspBypassTest, ::testing::Values (0, 1, 2, 3));
} // namespace
