// A host's reset() (JUCE's VST3 wrapper calls it when the host stops processing): nothing of the
// audio heard before it comes out after it, level matching starts afresh at unity, and the reset
// itself allocates nothing.

#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;
const char* const choiceNames[] = { "Off", "2x", "4x", "8x" };

struct ResetCase
{
    int oversampling;
    bool options; // True Peak, Delta and Level Match on
};

class ProcessorResetTest : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P (ProcessorResetTest, SilenceAfterAResetIsExactlySilent)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    DspHost host (rate, block, 2);
    host.set (P::oversampling, static_cast<float> (c.oversampling));
    host.set (P::input, 9.0f);
    host.set (P::truePeak, c.options ? 1.0f : 0.0f);
    host.set (P::delta, c.options ? 1.0f : 0.0f);
    host.set (P::levelMatch, c.options ? 1.0f : 0.0f);
    host.prepare();

    // Half a second of loud noise so level matching has a gain, then a drum-like hit that is still
    // in every delay line when the host resets.
    auto loud = whiteNoise (static_cast<size_t> (0.5 * rate), 0.8, 9);
    auto hit = sine (static_cast<size_t> (block), 60.0, 0.9, rate);
    host.run (loud);
    host.run (hit);
    if (c.options)
    {
        ASSERT_NE (host->getLoudnessReadouts().getLevelMatchGainDb(), 0.0f) << "level matching must have moved";
    }

    host->reset();

    const auto after = host.run (std::vector<float> (static_cast<size_t> (rate / 2), 0.0f));
    size_t firstSound = after.size();
    for (size_t i = 0; i < after.size() && firstSound == after.size(); ++i)
        if (after[i] != 0.0f)
            firstSound = i;
    EXPECT_EQ (firstSound, after.size()) << "the old hit came out at sample " << firstSound << ": " << after[firstSound];
    EXPECT_EQ (host->getLoudnessReadouts().getLevelMatchGainDb(), 0.0f);
    EXPECT_EQ (host->getOutputLevel (0), 0.0f) << "no meter hold of the old audio";
}

INSTANTIATE_TEST_SUITE_P (ChoicesAndOptions,
                          ProcessorResetTest,
                          ::testing::Values (ResetCase { 0, false }, ResetCase { 1, false }, ResetCase { 2, false }, ResetCase { 3, false }, ResetCase { 0, true }, ResetCase { 1, true }, ResetCase { 2, true }, ResetCase { 3, true }),
                          [] (const auto& info)
                          { return std::string (choiceNames[info.param.oversampling]) + (info.param.options ? "_allOptions" : ""); });

// After a reset the processor plays on as after preparation: the same input gives the same output.
TEST (ProcessorReset, PlaysOnAsFreshlyPrepared)
{
    constexpr double rate = 44100.0;
    const auto input = whiteNoise (static_cast<size_t> (0.3 * rate), 0.7, 4);
    DspHost fresh (rate, 256, 2), reused (rate, 256, 2);
    for (auto* host : { &fresh, &reused })
    {
        host->set (P::oversampling, 3.0f);
        host->set (P::truePeak, 1.0f);
        host->set (P::input, 6.0f);
        host->prepare();
    }
    reused.run (whiteNoise (static_cast<size_t> (0.2 * rate), 0.9, 5));
    reused->reset();
    EXPECT_EQ (reused.run (input), fresh.run (input));
}
} // namespace
