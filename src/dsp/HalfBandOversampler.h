#pragma once

#include "dsp/HalfBandKernels.h"
#include "dsp/InstructionSet.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** 2x, 4x or 8x oversampling through a cascade of half-band equiripple FIR stages: the filters
    and the whole-sample latency of `juce::dsp::Oversampling<float>` built with
    `filterHalfBandFIREquiripple`, maximum quality and integer latency, computed faster. Where JUCE
    rounds the latency up with an all-pass at the base rate (exact only at low frequencies), a
    plain delay at the highest rate does it here, so every frequency arrives exactly
    getLatencyInSamples() late and a dry signal delayed by whole samples lines up with it.

    Each 2x stage runs as two polyphase branches: the even outputs are a symmetric FIR over the
    input whose pairs of equal taps share one multiply and whose zero taps are skipped; the odd
    outputs are the input delayed, scaled by the centre tap. The coefficients come from JUCE's own
    half-band design at preparation, so the responses are JUCE's. The inner loops are vectorised
    over time with SSE2, or with AVX2 and FMA where the CPU has them (chosen at preparation).

    prepare() allocates (message or host setup thread); reset() and the process calls run on the
    audio thread and never allocate, lock or log. The owner must not run both at once. */
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 3;
    static constexpr int maxChannels = 2;

    HalfBandOversampler();
    ~HalfBandOversampler();

    /** Designs 2^numStages oversampling (numStages 1 ... 3) for up to `maximumBlockSize`
        base-rate samples per block on 1 ... maxChannels channels, and clears all signal state. */
    void prepare (int numChannels, int numStages, int maximumBlockSize, InstructionSet set = fastestInstructionSet());

    /** Clears the filter histories and the final delay; the next block starts from silence. */
    void reset() noexcept;

    int getOversamplingFactor() const noexcept { return 1 << static_cast<int> (stages.size()); }
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    /** Round-trip latency in base-rate samples, a whole number (the one JUCE reports for the same
        stages with integer latency), at every frequency: the filters' delay plus a plain delay at
        the highest rate. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** How late the block processSamplesUp returns is, in samples of the highest rate: the
        up-sampling filters plus the plain delay that makes the round trip whole. */
    int getUpLatencyInHighRateSamples() const noexcept { return upLatencyHighRate; }

    /** Up-samples `input` (at most the prepared channels and block size) and returns the
        oversampled block, factor x its length, which the caller may process in place until the
        matching processSamplesDown. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Down-samples the block returned by the last processSamplesUp into `output`, which must
        have the input's length. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** Down-samples a block of the highest rate held elsewhere (output's length x factor samples
        per channel) through this oversampler's down-sampling filters: a second signal that must
        come out exactly as the first would, on its own filter memory. */
    void processSamplesDown (const float* const* highRateInput, juce::dsp::AudioBlock<float>& output) noexcept;

private:
    /** One 2x stage: its taps and, per channel, the input histories of both directions. */
    struct Stage
    {
        std::vector<float> upTaps; // the pairs' taps, times the stage's up-sampling gain of 2
        std::vector<float> downTaps;
        int upPairs = 0, downPairs = 0;
        float downCentre = 0.5f;
        int maxInput = 0; // base-rate samples of this stage per block

        // Per channel: upHistory then the block's input (upSpan + maxInput); the down side's
        // even (downSpan + maxInput) and odd (downPairs + maxInput) input phases.
        std::array<std::vector<float>, maxChannels> upInput, downEven, downOdd;

        int upSpan() const noexcept { return 2 * upPairs - 1; }
        int downSpan() const noexcept { return 2 * downPairs - 1; }
    };

    /** Delays the up-sampled block of one channel by `alignmentDelay` samples, in place. */
    void delayHighRate (size_t channel, int length) noexcept;

    // Longest whole-latency delay at the highest rate: under two base-rate samples at 8x.
    static constexpr int maxAlignmentDelay = 16;

    const HalfBandKernels* kernels = nullptr;
    InstructionSet instructionSet = InstructionSet::sse2;
    int numChannels = 0;
    int maximumBlock = 0;
    std::vector<Stage> stages;

    // The oversampled block handed to the caller, and the down side's intermediate rates.
    std::array<std::vector<float>, maxChannels> highRate, downScratch;
    std::array<float*, maxChannels> highRatePointers {};

    // Highest-rate samples that make the round trip whole, and each channel's last ones.
    int alignmentDelay = 0;
    std::array<std::vector<float>, maxChannels> alignmentHistory;
    int upLatencyHighRate = 0;

    float latency = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};
