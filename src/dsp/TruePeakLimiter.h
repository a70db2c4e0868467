#pragma once

#include "dsp/InstructionSet.h"
#include "dsp/TruePeakInterpolator.h"

#include <array>
#include <vector>

/** Holds the true peak of a wet signal at or below the ceiling: a look-ahead gain limiter whose
    detector sees the peaks between samples through the interpolation BS.1770 meters use
    (TruePeakInterpolator). Channels are limited independently, as the rest of the chain treats
    them.

    The gain reaches what a peak needs by the first sample that shapes the peak's interpolation
    and holds it until the last: a minimum over the look-ahead window widened by the
    interpolator's reach, followed by a moving average over the look-ahead, ramps it down over
    `lookAheadSeconds`, and it recovers with a one-pole release that never rises above that ramp.
    The signal comes out getLatency() samples late.

    The minimum (by doubling) and the average (by prefix sums) are taken a chunk at a time, in
    passes that vectorise or overlap, with no branch per sample (TruePeakKernels: SSE2 or AVX2,
    the interpolator's choice). In 1 - gain the release is a running maximum of decaying values,
    which has a closed form over a chunk.

    prepare() on the message or host setup thread (allocates); reset() and process() on the audio
    thread, never allocating, locking or logging. */
class TruePeakLimiter
{
public:
    static constexpr int maxChannels = 2;

    static constexpr double lookAheadSeconds = 0.0015;
    static constexpr double releaseSeconds = 0.05;

    /** Look-ahead plus the detector's delay, in samples at `sampleRate`. */
    static int latencyFor (double sampleRate) noexcept;

    /** Its loops run in `set` where the CPU has it (the same results either way). */
    void prepare (double sampleRate, int maximumBlockSize, InstructionSet set = fastestInstructionSet());
    void reset() noexcept;

    /** Samples the output is late. */
    int getLatency() const noexcept { return latency; }

    /** Delays `numSamples` (at most the prepared block) samples of each channel in place by
        getLatency() and scales them so that their true peak stays at or below `ceiling[i]` (a
        linear gain per sample, > 0). */
    void process (float* const* channels, int numChannels, int numSamples, const float* ceiling) noexcept;

private:
    /** One channel's gain computer, kept from block to block. */
    struct GainState
    {
        std::vector<float> needs; // the gains the last minimumSpan() - 1 samples' peaks needed, then the block's
        std::vector<float> minima; // the last `window` running minima of those, then the block's
        double reduction = 0.0; // 1 - the last gain, in double: near unity a float gain's release steps would round away
        int quietSamples = 0; // consecutive samples whose peaks needed no reduction
        float lastIntervalPeak = 0.0f; // the interval before the block's first
    };

    /** Gains of a block for one channel from the needs in `state` (computed in chunks of
        `chunkSize`, within which the release has a closed form). */
    void computeGains (GainState& state, float* gainsOut, int numSamples) noexcept;

    /** The release recursion over one chunk, one sample at a time, from and to 1 - gain: for
        chunks where the gain comes to rest, whose snap to unity the closed form does not follow. */
    double releaseSerially (const float* rampIn, float* out, int numSamples, double reduction) const noexcept;

    /** Samples the running minimum spans: the look-ahead and the interpolator's reach both ways. */
    int minimumSpan() const noexcept { return window + 1 + 2 * detectorDelay; }

    bool isResting (const GainState& state) const noexcept { return state.reduction == 0.0 && state.quietSamples >= 2 * minimumSpan(); }

    static constexpr int chunkSize = 512;

    int window = 1; // look-ahead in samples; the average spans window + 1
    int latency = 0;
    int detectorDelay = 6; // how many samples late the detector knows a sample's peak, its neighbours' intervals included
    TruePeakInterpolator interpolator;
    int history = 0; // input samples kept from block to block: the delay and the interpolator's reach
    int maximumBlock = 0;
    double releaseDecay = 0.0; // per sample, of 1 - gain

    // Per channel: `history` samples of the past, then the block.
    std::array<std::vector<float>, maxChannels> input;
    std::array<GainState, maxChannels> states;
    std::vector<float> intervalPeak; // with the interval before the block in front
    std::array<std::vector<float>, maxChannels> gains;

    // Scratch for one chunk: the running minimum's doubling steps, the moving sum's prefix sums,
    // the ramp, the release's running maximum; and the release's
    // powers a^k and a^-k (a = releaseDecay), k < chunkSize.
    std::vector<float> minimumA, minimumB;
    std::vector<double> prefixSums;
    std::vector<float> ramp, scan;
    std::vector<float> decay, growth;
};
