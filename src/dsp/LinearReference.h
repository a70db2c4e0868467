#pragma once

#include "dsp/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

/** What the delta subtracts from the wet signal: the same path with the curve replaced by its
    small-signal gain and without the ceiling stages (same gains, same filters, same latency), so
    that what remains is only what the curve and the ceiling changed.

    The chain writes this signal at the highest rate beside the curve; here it goes down through its
    own copy of each choice's down-sampling filters (memory of its own, the same coefficients, so a
    linear passage comes out sample for sample as the wet one does), and is delayed by the true-peak
    limiter's latency for paths that run that limiter.

    prepare() allocates (message or host setup thread); everything else runs on the audio thread
    without allocating, locking or logging. */
class LinearReference
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int numChoices = 4; // oversampling Off, 2x, 4x, 8x
    static constexpr int maxFactor = 8;

    /** `lateBy`: the true-peak limiter's latency in samples. */
    void prepare (int numChannels, int maximumBlockSize, int lateBy);

    /** Clears one choice's memory: its down-sampling filters and its delay. */
    void reset (int choice) noexcept;

    void resetAll() noexcept;

    /** Scratch for one channel at the highest rate: maximum block x 8 samples. */
    float* getHighRate (int channel) noexcept { return highRate.getWritePointer (channel); }

    /** Down-samples the first `numSamples` x factor samples of the highest-rate scratch into
        `output` (base rate) through the choice's own filters. */
    void downsample (int choice, float* const* output, int numActive, int numSamples) noexcept;

    /** `late` gets `now` as it was the true-peak latency ago, through the choice's own delay. */
    void delay (int choice, const float* const* now, float* const* late, int numActive, int numSamples) noexcept;

private:
    std::array<std::unique_ptr<HalfBandOversampler>, numChoices> downsamplers; // index 0 unused
    juce::AudioBuffer<float> highRate;
    std::array<juce::AudioBuffer<float>, numChoices> histories; // channels x `latency`, oldest first
    std::vector<float> scratch; // a history and a block in a row
    int latency = 0;
    int maximumBlock = 0;
};
