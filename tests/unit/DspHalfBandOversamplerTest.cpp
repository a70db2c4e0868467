// The product's half-band oversampler against JUCE's equiripple oversampler with the same stage
// settings: the same whole latency, the same up-sampled signal (later by the plain delay that
// makes the latency whole, where JUCE rounds up with an all-pass) and the same down-sampling, on
// every instruction set this CPU runs.

#include "dsp/HalfBandOversampler.h"
#include "dsp/InstructionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using JuceOversampler = juce::dsp::Oversampling<float>;

enum class Signal
{
    noise,
    sweep,
    impulses
};

struct OversamplerCase
{
    int numStages;
    int numChannels;
    InstructionSet instructionSet;
    Signal signal;
};

std::unique_ptr<JuceOversampler> makeJuceOversampler (int numChannels, int numStages, int maximumBlock, bool integerLatency = true)
{
    // Builds JUCE's oversampler from equiripple half-band FIR stages with the max-quality flag
    // set. With `integerLatency` false its reported latency is the filters' own fractional value.
    // With true, the default, it is rounded up to a whole base-rate sample.
    auto oversampler = std::make_unique<JuceOversampler> (static_cast<size_t> (numChannels), static_cast<size_t> (numStages), JuceOversampler::filterHalfBandFIREquiripple, true);
    oversampler->initProcessing (static_cast<size_t> (maximumBlock));
    oversampler->setUsingIntegerLatency (integerLatency);
    return oversampler;
}

/** Full-scale test material, a different phase or seed on each channel. */
juce::AudioBuffer<float> makeSignal (Signal signal, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    // One generator seeded once outside the channel loop, so noise channels take successive
    // stretches of one sequence: they differ from each other but repeat on every run.
    juce::Random random (17);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            float x = 0.0f;
            switch (signal)
            {
                case Signal::noise:
                    x = random.nextFloat() * 2.0f - 1.0f;
                    break;
                case Signal::sweep:
                {
                    // Logarithmic 20 Hz ... 24 kHz at 48 kHz, up to the base-rate Nyquist.
                    const double t = static_cast<double> (i) / numSamples;
                    // The integral of f(t) = 20 · 1200^t Hz over T = numSamples / 48000 seconds,
                    // so the frequency runs from 20 Hz at t = 0 to 20 · 1200 = 24000 Hz at t = 1;
                    // `+ ch` shifts each channel by one radian.
                    const double phase = 2.0 * juce::MathConstants<double>::pi * 20.0 * numSamples / 48000.0 / std::log (1200.0) * (std::pow (1200.0, t) - 1.0);
                    x = static_cast<float> (std::sin (phase + ch));
                    break;
                }
                case Signal::impulses:
                    // One impulse every 331 samples: channel 0 at i = 40, 371, ...; channel 1
                    // seven samples earlier (i = 33, 364, ...) and negative.
                    x = (i + 7 * ch) % 331 == 40 ? (ch == 0 ? 1.0f : -1.0f) : 0.0f;
                    break;
            }
            buffer.setSample (ch, i, x);
        }
    return buffer;
}

// Uneven block lengths reach the vector tails and the history hand-over between blocks.
constexpr int blockLengths[] = { 512, 37, 1, 256, 511, 8, 300 };
// Equals the largest entry of `blockLengths`, so every block fits the size both oversamplers are
// prepared for.
constexpr int maximumBlock = 512;

class DspHalfBandOversamplerTest : public ::testing::TestWithParam<OversamplerCase>
{
protected:
    void SetUp() override
    {
        if (! isInstructionSetAvailable (GetParam().instructionSet))
            GTEST_SKIP() << "this CPU lacks the instruction set";
    }
};

TEST_P (DspHalfBandOversamplerTest, UpSampledSignalAndRoundTripMatchJuce)
{
    const auto& param = GetParam();
    // Fractional latency here, so the reference is the filters alone; the whole-sample delay is
    // added by hand through `referenceHighRate`.
    auto reference = makeJuceOversampler (param.numChannels, param.numStages, maximumBlock, false);
    HalfBandOversampler own;
    own.prepare (param.numChannels, param.numStages, maximumBlock, param.instructionSet);
    // Confirms the requested kernels were taken rather than another set, so each case really tests
    // its instruction set.
    ASSERT_EQ (own.getInstructionSet(), param.instructionSet);
    ASSERT_EQ (own.getOversamplingFactor(), 1 << param.numStages);

    // JUCE's filters alone are late by a fraction; ours add whole highest-rate samples to that.
    const int factor = own.getOversamplingFactor();
    // The latency gap, turned from base-rate into highest-rate samples. For example, a gap of 0.25
    // base-rate samples at factor 4 gives `extra` = 1.
    const auto extra = static_cast<size_t> (std::lround ((own.getLatencyInSamples() - reference->getLatencyInSamples()) * static_cast<float> (factor)));
    // Ours must be no earlier than JUCE's, up to float rounding; a negative gap would make `extra`
    // meaningless as a size.
    EXPECT_GT (own.getLatencyInSamples(), reference->getLatencyInSamples() - 1.0e-3f);
    // Each channel's delay line starts with `extra` zeros, which are what ours emits before JUCE's
    // first sample reaches it.
    std::vector<std::vector<float>> referenceHighRate (static_cast<size_t> (param.numChannels), std::vector<float> (extra, 0.0f));

    int total = 0;
    for (int length : blockLengths)
        total += length;
    // The block lengths sum to 1625, played three times: 4875 samples per channel.
    total *= 3;
    const auto source = makeSignal (param.signal, param.numChannels, total);

    juce::AudioBuffer<float> referenceBlock (param.numChannels, maximumBlock), ownBlock (param.numChannels, maximumBlock);
    constexpr float tolerance = 1.0e-6f;
    float largestUpDifference = 0.0f, largestDifference = 0.0f;
    int position = 0;

    for (int repeat = 0; repeat < 3; ++repeat)
        for (int length : blockLengths)
        {
            for (int ch = 0; ch < param.numChannels; ++ch)
            {
                referenceBlock.copyFrom (ch, 0, source, ch, position, length);
                ownBlock.copyFrom (ch, 0, source, ch, position, length);
            }

            juce::dsp::AudioBlock<float> referenceIo (referenceBlock), ownIo (ownBlock);
            // Both oversamplers see only the first `length` samples of their buffers.
            referenceIo = referenceIo.getSubBlock (0, static_cast<size_t> (length));
            ownIo = ownIo.getSubBlock (0, static_cast<size_t> (length));

            auto referenceUp = reference->processSamplesUp (referenceIo);
            auto ownUp = own.processSamplesUp (ownIo);
            ASSERT_EQ (ownUp.getNumSamples(), static_cast<size_t> (length * own.getOversamplingFactor()));
            ASSERT_EQ (ownUp.getNumChannels(), static_cast<size_t> (param.numChannels));

            // Ours is JUCE's up-sampled signal `extra` samples later. Then something nonlinear at
            // the high rate, the same on both, so the down-samplers see content above the
            // base-rate Nyquist.
            for (size_t ch = 0; ch < ownUp.getNumChannels(); ++ch)
            {
                auto& delayed = referenceHighRate[ch];
                // Taken before this block is appended, so `delayed[start + i]` is JUCE's sample
                // from `extra` positions earlier. In the first block `start` is 0 and the first
                // `extra` reads are the zeros.
                const size_t start = delayed.size() - extra;
                for (size_t i = 0; i < ownUp.getNumSamples(); ++i)
                    delayed.push_back (referenceUp.getSample (static_cast<int> (ch), static_cast<int> (i)));

                for (size_t i = 0; i < ownUp.getNumSamples(); ++i)
                {
                    const float r = delayed[start + i];
                    const float o = ownUp.getSample (static_cast<int> (ch), static_cast<int> (i));
                    largestUpDifference = std::max (largestUpDifference, std::abs (r - o));
                    // Our up-sampled signal, clipped at ±0.6, is written into both, so the two
                    // down-samplers get identical input. Any later difference comes from
                    // down-sampling alone, and the clipping gives their filters content to remove.
                    const float shaped = juce::jlimit (-0.6f, 0.6f, o);
                    referenceUp.setSample (static_cast<int> (ch), static_cast<int> (i), shaped);
                    ownUp.setSample (static_cast<int> (ch), static_cast<int> (i), shaped);
                }
            }

            // Down-sampling writes back into `referenceBlock` and `ownBlock` through the views,
            // which the loop below compares.
            reference->processSamplesDown (referenceIo);
            own.processSamplesDown (ownIo);

            for (int ch = 0; ch < param.numChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    largestDifference = std::max (largestDifference, std::abs (referenceBlock.getSample (ch, i) - ownBlock.getSample (ch, i)));

            position += length;
        }

    // Exact equality is not asked in general, because the AVX2 path may use fused multiply-adds.
    EXPECT_LE (largestUpDifference, tolerance);
    EXPECT_LE (largestDifference, tolerance);

    // The SSE2 kernels sum in the reference's order without fused multiplies: bit for bit.
    if (param.instructionSet == InstructionSet::sse2)
    {
        EXPECT_EQ (largestUpDifference, 0.0f);
        EXPECT_EQ (largestDifference, 0.0f);
    }
}

TEST_P (DspHalfBandOversamplerTest, ResetStartsFromSilence)
{
    const auto& param = GetParam();
    HalfBandOversampler used, fresh;
    used.prepare (param.numChannels, param.numStages, maximumBlock, param.instructionSet);
    fresh.prepare (param.numChannels, param.numStages, maximumBlock, param.instructionSet);

    // The buffer is taken by value, so the caller's input stays untouched and each run returns its
    // own processed copy.
    auto run = [&] (HalfBandOversampler& oversampler, juce::AudioBuffer<float> buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
        return buffer;
    };

    // 300 samples of noise leave non-zero history that `reset` must clear.
    run (used, makeSignal (Signal::noise, param.numChannels, 300));
    used.reset();

    const auto input = makeSignal (param.signal, param.numChannels, maximumBlock);
    const auto afterReset = run (used, input);
    const auto fromFresh = run (fresh, input);
    for (int ch = 0; ch < param.numChannels; ++ch)
        for (int i = 0; i < maximumBlock; ++i)
            ASSERT_EQ (afterReset.getSample (ch, i), fromFresh.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

std::vector<OversamplerCase> oversamplerCases()
{
    std::vector<OversamplerCase> cases;
    // 2 instruction sets × 3 stage counts × 2 channel counts × 3 signals gives 36 cases.
    for (auto set : { InstructionSet::sse2, InstructionSet::avx2Fma })
        for (int stages = 1; stages <= 3; ++stages)
            for (int channels = 1; channels <= 2; ++channels)
                for (auto signal : { Signal::noise, Signal::sweep, Signal::impulses })
                    cases.push_back ({ stages, channels, set, signal });
    return cases;
}

std::string oversamplerCaseName (const ::testing::TestParamInfo<OversamplerCase>& info)
{
    // Indexed by the enum's underlying value, so the order must follow `Signal`.
    static const char* signals[] = { "noise", "sweep", "impulses" };
    const auto& c = info.param;
    // For example, "avx2fma_x4_stereo_sweep".
    return std::string (c.instructionSet == InstructionSet::sse2 ? "sse2" : "avx2fma") + "_x" + std::to_string (1 << c.numStages)
           + (c.numChannels == 1 ? "_mono_" : "_stereo_") + signals[static_cast<int> (c.signal)];
}

INSTANTIATE_TEST_SUITE_P (FactorsChannelsSignals, DspHalfBandOversamplerTest, ::testing::ValuesIn (oversamplerCases()), oversamplerCaseName);

//==============================================================================
struct LatencyCase
{
    int numStages;
    int expectedLatency; // base-rate samples
};

class DspHalfBandLatencyTest : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (DspHalfBandLatencyTest, ReportsJucesLatencyAndAnImpulseArrivesThere)
{
    const auto& param = GetParam();
    // Integer latency is on, so JUCE reports a whole number that includes its rounding up, and
    // ours must equal it exactly.
    const auto reference = makeJuceOversampler (2, param.numStages, maximumBlock);

    for (auto set : { InstructionSet::sse2, InstructionSet::avx2Fma })
    {
        // Unavailable sets are passed over inside the loop, so a CPU without AVX2 still checks
        // SSE2 here.
        if (! isInstructionSetAvailable (set))
            continue;

        HalfBandOversampler own;
        own.prepare (2, param.numStages, maximumBlock, set);
        EXPECT_EQ (own.getLatencyInSamples(), reference->getLatencyInSamples());
        const int latency = static_cast<int> (std::lround (own.getLatencyInSamples()));
        EXPECT_EQ (latency, param.expectedLatency);

        // The whole latency within one block; the peak of a linear-phase round trip lands on it,
        // and the response is symmetric about it (no all-pass smears one side).
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        // An impulse at sample 10 lands at most at 10 + 65 = 75. Forty samples either side, 19 to
        // 115 in the x2 case, stay inside the 256-sample block.
        buffer.setSample (0, 10, 1.0f);
        buffer.setSample (1, 10, -0.5f);
        juce::dsp::AudioBlock<float> block (buffer);
        own.processSamplesUp (block);
        own.processSamplesDown (block);

        for (int ch = 0; ch < 2; ++ch)
        {
            int peakAt = 0;
            for (int i = 1; i < buffer.getNumSamples(); ++i)
                if (std::abs (buffer.getSample (ch, i)) > std::abs (buffer.getSample (ch, peakAt)))
                    peakAt = i;
            EXPECT_EQ (peakAt, 10 + latency) << "channel " << ch;
            // The peak keeps more than half of each impulse's size, which is 1 and −0.5.
            EXPECT_GT (std::abs (buffer.getSample (ch, peakAt)), ch == 0 ? 0.5f : 0.25f);
            // Equal samples on both sides of the peak show the round trip is linear phase, centred
            // on the reported latency.
            for (int k = 1; k <= 40; ++k)
                EXPECT_NEAR (buffer.getSample (ch, peakAt - k), buffer.getSample (ch, peakAt + k), 1.0e-6f) << "channel " << ch << ", " << k << " samples from the centre";
        }
    }
}

// Expected whole latencies in base-rate samples: 49 at x2, 61 at x4 and 65 at x8.
INSTANTIATE_TEST_SUITE_P (Factors, DspHalfBandLatencyTest, ::testing::Values (LatencyCase { 1, 49 }, LatencyCase { 2, 61 }, LatencyCase { 3, 65 }), [] (const auto& info)
                          { return "x" + std::to_string (1 << info.param.numStages); });
} // namespace
