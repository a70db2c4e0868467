#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Keeps the dry path aligned with the wet path's latency: a ring of the raw input, written on
    every block whatever path runs, so a switch to a path with another latency finds the input's
    recent past already there.

    prepare() allocates; the rest runs on the audio thread without allocating. */
class DryDelay
{
public:
    /** Room for `numChannels` x `length` samples: at least the longest latency plus a block. */
    void prepare (int numChannels, int length);
    void reset() noexcept;

    /** The block's raw input at the write position; the position moves on only with advance(). */
    void write (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** The input of `latency` samples before each sample of the block just written, into
        `aligned` (channels x at least numSamples). */
    void read (juce::AudioBuffer<float>& aligned, int numChannels, int numSamples, int latency) const noexcept;

    /** Past the block just written, once every path has read it. */
    void advance (int numSamples) noexcept;

private:
    juce::AudioBuffer<float> ring;
    int length = 1;
    int writePosition = 0;
};
