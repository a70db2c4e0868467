#include "support/DspTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
namespace P = ParameterIds;

// Hosts cut the same audio into blocks of their own choosing: a renderer in fixed blocks, a DAW
// in audio-interface cycles split further at loop points, latency compensation and automation
// events, down to single samples. While signal flows, the chain's output must not depend on
// where those cuts fall; an offline render and a DAW's export of the same material are compared
// bit for bit on that basis.
juce::AudioBuffer<float> makeMaterial (int numSamples)
{
    // A silent lead-in, then loud noise over a low sine, different on each side.
    juce::AudioBuffer<float> material (2, numSamples);
    material.clear();
    juce::Random random (77);
    constexpr int leadIn = 2000;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = leadIn; i < numSamples; ++i)
        {
            const auto sine = std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 55.0 : 82.0) * i / 48000.0);
            material.setSample (ch, i, static_cast<float> (0.5 * sine) + (random.nextFloat() * 2.0f - 1.0f) * 0.35f);
        }
    return material;
}

juce::AudioBuffer<float> renderInBlocks (int oversampling, const juce::AudioBuffer<float>& material, const std::vector<int>& blockSizes, int preparedSize = 1024)
{
    DspHost host (48000.0, preparedSize, 2);
    host.set (P::mode, 1.0f);
    host.set (P::input, 6.0f);
    host.set (P::shape, 35.0f);
    host.set (P::ceiling, -2.0f);
    host.set (P::mix, 90.0f);
    host.set (P::edge, 20.0f);
    host.set (P::oversampling, static_cast<float> (oversampling));
    host.prepare();

    juce::AudioBuffer<float> output (material);
    const int total = material.getNumSamples();
    for (int start = 0, next = 0; start < total; ++next)
    {
        const int n = std::min (blockSizes[static_cast<size_t> (next) % blockSizes.size()], total - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        host.process (view);
        start += n;
    }
    return output;
}

class DspBlockPartitionTest : public ::testing::TestWithParam<int>
{
};

TEST_P (DspBlockPartitionTest, OutputDoesNotDependOnWhereTheHostCutsTheBlocks)
{
    const auto material = makeMaterial (48000);
    const auto fixed = renderInBlocks (GetParam(), material, { 512 });
    const auto cycles = renderInBlocks (GetParam(), material, { 1024, 703, 65, 256, 1024, 1, 17, 1000, 1024, 7 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < material.getNumSamples(); ++i)
            ASSERT_EQ (fixed.getSample (ch, i), cycles.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Hosts may break their promise and send blocks longer than they prepared for: those run in
// slices of the prepared size, as if the host had cut them so.
TEST_P (DspBlockPartitionTest, BlocksLongerThanPreparedGiveWhatPreparedSizeBlocksGive)
{
    const auto material = makeMaterial (24000);
    const auto prepared = renderInBlocks (GetParam(), material, { 256 }, 256);
    const auto oversized = renderInBlocks (GetParam(), material, { 1024, 257, 256, 3000, 5 }, 256);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < material.getNumSamples(); ++i)
            ASSERT_EQ (prepared.getSample (ch, i), oversized.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (EveryOversamplingChoice, DspBlockPartitionTest, ::testing::Values (0, 1, 2, 3));

} // namespace
