#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/** A prepared processor driven the way a host drives it: plain parameter values in, blocks through
    processBlock. */
class DspHost
{
public:
    DspHost (double sampleRate, int blockSize, int numChannels) :
        processor (std::make_unique<BrevalonAudioProcessor>()), rate (sampleRate), block (blockSize), channels (numChannels)
    {
        setLayout (numChannels);
    }

    void setLayout (int numChannels)
    {
        channels = numChannels;
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (processor->setBusesLayout (layout));
    }

    void set (const char* id, float plain) { setPlainValue (*processor, id, plain); }

    /** A nearly linear wet path for small signals: the Hard curve below its threshold, no band
        shaping, no drive, the ceiling at full scale. */
    void setNearlyLinearWetPath()
    {
        set (ParameterIds::mode, 1.0f);
        set (ParameterIds::edge, 0.0f);
        set (ParameterIds::lowProtect, 0.0f);
        set (ParameterIds::output, 0.0f);
        set (ParameterIds::ceiling, 0.0f);
    }

    float get (const char* id) const { return processor->getPlainParameterValue (id); }

    void prepare() { processor->prepareToPlay (rate, block); }

    void process (juce::AudioBuffer<float>& buffer, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        if (bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
    }

    /** Runs a signal (the same on every channel) through in blocks of `blockSize` (the prepared
        size by default) and returns channel 0 of the output. */
    std::vector<float> run (const std::vector<float>& input, bool bypassed = false, int blockSize = 0)
    {
        const size_t step = static_cast<size_t> (blockSize > 0 ? blockSize : block);
        std::vector<float> output (input.size());
        for (size_t start = 0; start < input.size(); start += step)
        {
            const int n = static_cast<int> (std::min (step, input.size() - start));
            juce::AudioBuffer<float> buffer (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            process (buffer, bypassed);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + static_cast<std::ptrdiff_t> (start));
        }
        return output;
    }

    BrevalonAudioProcessor& operator*() { return *processor; }
    BrevalonAudioProcessor* operator->() { return processor.get(); }

    std::unique_ptr<BrevalonAudioProcessor> processor;
    double rate;
    int block;
    int channels;
};

/** The latency a bare JUCE oversampler with the product's stage settings reports, built here
    independently of the chain. */
inline int bareOversamplerLatency (int oversamplingIndex, int blockSize)
{
    if (oversamplingIndex <= 0)
        return 0;

    juce::dsp::Oversampling<float> oversampler (2, static_cast<size_t> (oversamplingIndex), juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true);
    oversampler.initProcessing (static_cast<size_t> (blockSize));
    oversampler.setUsingIntegerLatency (true);
    return static_cast<int> (std::lround (oversampler.getLatencyInSamples()));
}

//==============================================================================
// Test material, deterministic.
namespace DspSignals
{
inline std::vector<float> sine (size_t numSamples, double frequency, double amplitude, double sampleRate)
{
    std::vector<float> s (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        s[i] = static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / sampleRate));
    return s;
}

inline std::vector<float> whiteNoise (size_t numSamples, double amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> s (numSamples);
    for (auto& x : s)
        x = static_cast<float> (amplitude * (random.nextDouble() * 2.0 - 1.0));
    return s;
}

/** White noise through a three-pole approximation of a -3 dB/octave slope, scaled to `peak`. */
inline std::vector<float> pinkNoise (size_t numSamples, double peak, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<double> s (numSamples);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, largest = 1.0e-30;
    for (auto& x : s)
    {
        const double w = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x = b0 + b1 + b2 + w * 0.1848;
        largest = std::max (largest, std::abs (x));
    }
    std::vector<float> out (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        out[i] = static_cast<float> (s[i] * peak / largest);
    return out;
}

inline std::vector<float> sawtooth (size_t numSamples, double frequency, double amplitude, double sampleRate)
{
    std::vector<float> s (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        s[i] = static_cast<float> (amplitude * (2.0 * std::fmod (frequency * static_cast<double> (i) / sampleRate, 1.0) - 1.0));
    return s;
}

/** A block of independent white noise on each channel, drawn from the caller's generator so that
    consecutive blocks continue one another. */
inline juce::AudioBuffer<float> noiseBlock (int channels, int samples, float amplitude, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return buffer;
}

/** Samples [from, to) of a signal. */
inline std::vector<float> slice (const std::vector<float>& s, size_t from, size_t to)
{
    return { s.begin() + static_cast<std::ptrdiff_t> (from), s.begin() + static_cast<std::ptrdiff_t> (to) };
}

/** Largest |s[i] - s[i - 1]| for i in [from, to). */
inline float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, s.size()); ++i)
        step = std::max (step, std::abs (s[i] - s[i - 1]));
    return step;
}
} // namespace DspSignals
