#pragma once

#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <memory>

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

    /** Sets a parameter to a plain value, as the host would (normalised round trip included). */
    void set (const char* id, float plain)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameterTree().getParameter (id));
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    float get (const char* id) const { return processor->getPlainParameterValue (id); }

    void prepare() { processor->prepareToPlay (rate, block); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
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
