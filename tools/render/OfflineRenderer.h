#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Drives a processor (in-process or hosted) through a signal offline, block by block, as a host's
    export does: the output is shifted back by the reported latency, so it lines up with the input
    and has its length; the last latency samples come from feeding silence after the end. */
class OfflineRenderer
{
public:
    /** Fills the first numSamples frames of block with input from startSample on. */
    using Source = std::function<void (juce::AudioBuffer<float>& block, juce::int64 startSample, int numSamples)>;
    /** Receives the next numSamples frames of aligned output; false aborts the render. */
    using Sink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;
    /** Fraction done, 0 ... 1. */
    using Progress = std::function<void (double)>;

    /** Sets the bus layout for numChannels (mono or stereo), prepares the processor, and feeds it
        silence until it has taken its parameter values, its smoothed values have settled and the
        latency it reports has held still (hosted plug-ins get parameter changes with the next
        audio block and publish latency through messages). Message thread. Returns the latency in
        samples, or -1 for a channel count other than 1 or 2 or a layout the processor refuses. */
    static int prepare (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize);

    struct Result
    {
        bool completed = false;
        double processSeconds = 0.0; // wall time spent inside processBlock alone
    };

    static Result render (juce::AudioProcessor& processor,
                          int numChannels,
                          juce::int64 lengthInSamples,
                          int latencySamples,
                          int blockSize,
                          const Source& source,
                          const Sink& sink,
                          const Progress& progress = {});

    /** Renders a whole buffer in memory; the buffer's channel count chooses the layout. */
    static juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor& processor,
                                                  const juce::AudioBuffer<float>& input,
                                                  double sampleRate,
                                                  int blockSize,
                                                  int* latencyOut = nullptr);
};
