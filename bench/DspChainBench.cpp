// Cost of the whole signal chain per oversampling choice and mode, beside the bare JUCE
// oversampling round trip of the same factor, measured in the same run. Stereo, 48 kHz,
// 512-sample blocks. The "xRealTime" counter is how many times faster than real time one
// instance runs.

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/InstructionSet.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// The processor's parameter tree expects JUCE's message manager to exist. It is never shut down:
// JUCE's shutdown must not run from static destructors after main has returned.
void ensureJuce()
{
    static const bool initialised = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (initialised);
}

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (3);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.7f);
}

void setRealTimeCounter (benchmark::State& state)
{
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// Arguments: oversampling index (0 = Off ... 3 = 8x), mode index (0 Soft, 1 Hard, 2 Punch), true
// peak (0 Off, 1 On).
void chain (benchmark::State& state)
{
    ensureJuce();
    auto processor = std::make_unique<BrevalonAudioProcessor>();
    processor->setPlainParameterValue (ParameterIds::oversampling, static_cast<float> (state.range (0)));
    processor->setPlainParameterValue (ParameterIds::mode, static_cast<float> (state.range (1)));
    processor->setPlainParameterValue (ParameterIds::truePeak, static_cast<float> (state.range (2)));
    processor->setPlainParameterValue (ParameterIds::input, 6.0f);
    processor->setPlainParameterValue (ParameterIds::shape, 40.0f);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (numChannels, blockSize), buffer (numChannels, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeCounter (state);
}

// One up-and-down round trip of a noise block per iteration; JUCE's oversampler and ours share
// the interface, so both are measured by the same loop.
template <typename Oversampler>
void measureRoundTrip (benchmark::State& state, Oversampler& oversampler)
{
    juce::AudioBuffer<float> source (numChannels, blockSize), buffer (numChannels, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeCounter (state);
}

// Argument: number of 2x stages (1 = 2x, 2 = 4x, 3 = 8x).
void bareRoundTrip (benchmark::State& state)
{
    juce::dsp::Oversampling<float> oversampler (numChannels, static_cast<size_t> (state.range (0)), juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true);
    oversampler.initProcessing (blockSize);
    oversampler.setUsingIntegerLatency (true);

    measureRoundTrip (state, oversampler);
}

// The product's half-band oversampler, same filters and round trip as bareRoundTrip, on the
// given instruction set. Argument: number of 2x stages.
void runOwnRoundTrip (benchmark::State& state, InstructionSet instructionSet)
{
    if (! isInstructionSetAvailable (instructionSet))
    {
        state.SkipWithError ("this CPU lacks the instruction set");
        return;
    }

    HalfBandOversampler oversampler;
    oversampler.prepare (numChannels, static_cast<int> (state.range (0)), blockSize, instructionSet);

    measureRoundTrip (state, oversampler);
}

// The fastest instruction set of this CPU, as the plug-in uses it.
void ownRoundTrip (benchmark::State& state) { runOwnRoundTrip (state, fastestInstructionSet()); }

// The SSE2 baseline that CPUs without AVX2 and FMA run.
void ownRoundTripSse2 (benchmark::State& state) { runOwnRoundTrip (state, InstructionSet::sse2); }
} // namespace

BENCHMARK (bareRoundTrip)->ArgName ("stages")->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (ownRoundTrip)->ArgName ("stages")->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (ownRoundTripSse2)->ArgName ("stages")->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (chain)->ArgNames ({ "oversampling", "mode", "truePeak" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
