#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>

/** Drives a processor (in-process or hosted) through a signal offline, block by block, as a host's
    export does: the output is shifted back by the reported latency, so it lines up with the input.
    It is as long as the input plus the tail asked for; the last samples come from feeding silence
    after the end. */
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

    /** How long a hosted plug-in's latency must hold still, in wall-clock time, before prepare
        trusts it, and how long prepare waits at most for that. */
    static constexpr std::chrono::milliseconds hostedSettleTime { 250 };
    static constexpr std::chrono::milliseconds hostedSettleLimit { 10000 };

    struct Result
    {
        bool completed = false;
        double processSeconds = 0.0; // wall time spent inside processBlock alone
    };

    /** Output: lengthInSamples + tailSamples frames, aligned with the input. */
    static Result render (juce::AudioProcessor& processor,
                          int numChannels,
                          juce::int64 lengthInSamples,
                          juce::int64 tailSamples,
                          int latencySamples,
                          int blockSize,
                          const Source& source,
                          const Sink& sink,
                          const Progress& progress = {});

    /** The tail a processor asks for after its input, in samples: its reported tail length,
        rounded up, at most maxTailSeconds (an infinite tail would never end). */
    static juce::int64 tailSamplesOf (const juce::AudioProcessor& processor, double sampleRate);

    static constexpr double maxTailSeconds = 10.0;

    /** Renders a whole buffer in memory, as long as the input (no tail); the buffer's channel
        count chooses the layout. */
    static juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor& processor,
                                                  const juce::AudioBuffer<float>& input,
                                                  double sampleRate,
                                                  int blockSize,
                                                  int* latencyOut = nullptr);
};
