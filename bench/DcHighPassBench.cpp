// The 18 Hz DC high-pass on its own, for both channels of a 512-sample block at 48 kHz: with
// float state (JUCE's IIR filter, as the chain once ran it) and with the double-precision state
// the chain runs now. Beside the chain benchmarks of the same run, the difference is what the
// well-conditioned filter costs the whole chain.

#include "dsp/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <array>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::Random random (5);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.7f);
    return buffer;
}

// Argument: bits of the filter state, 32 or 64.
void dcHighPass (benchmark::State& state)
{
    const auto source = noise();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    std::array<juce::dsp::IIR::Filter<float>, numChannels> single;
    std::array<Biquad<double>, numChannels> twice;
    const auto singleDesign = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 18.0f);
    const auto doubleDesign = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 18.0);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        single[static_cast<size_t> (ch)].coefficients = singleDesign;
        twice[static_cast<size_t> (ch)].setCoefficients (doubleDesign->getRawCoefficients());
    }

    const bool useDouble = state.range (0) == 64;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* data = buffer.getWritePointer (ch);
            if (useDouble)
                benchmark::DoNotOptimize (twice[static_cast<size_t> (ch)].process (data, data, blockSize));
            else
            {
                float* channels[] = { data };
                juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (blockSize));
                single[static_cast<size_t> (ch)].process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (dcHighPass)->ArgName ("stateBits")->Arg (32)->Arg (64)->Unit (benchmark::kMicrosecond);
