#pragma once

#include "render/DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The signal one render reads: a mono or stereo WAV or AIFF file, streamed from disk or decoded
    once into memory (for renders that read it many times), or a built-in signal. Any thread, one
    at a time. */
class AudioInput
{
public:
    enum class Residence
    {
        streamed,
        inMemory
    };

    /** An empty file means the built-in signal of the given kind. Empty on success, else a
        one-line error. */
    juce::String open (const juce::File& file, DemoSignal::Kind builtIn, Residence residence);

    /** Fills the first numSamples frames of the first getNumChannels() channels of block from
        start on; start + numSamples must not pass the end. False when the file fails to read. */
    bool read (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples);

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return channels; }
    juce::int64 getLength() const noexcept { return length; }

private:
    std::unique_ptr<juce::AudioFormatReader> reader; // null when the audio lives in memory
    juce::AudioBuffer<float> memory;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
};
