#pragma once

#include "dsp/TruePeakInterpolator.h"

#include <array>
#include <cstdint>
#include <vector>

/** Holds the true peak of a wet signal at or below the ceiling: a look-ahead gain limiter whose
    detector sees the peaks between samples through the interpolation BS.1770 meters use
    (TruePeakInterpolator). Channels are limited independently, as the rest of the chain treats
    them.

    The gain reaches what a peak needs by the first sample that shapes the peak's interpolation
    and holds it until the last: a minimum over the look-ahead window widened by the
    interpolator's reach, followed by a moving average over the look-ahead, ramps it down over
    `lookAheadSeconds`, and it recovers with a one-pole release that never rises above that ramp. The signal comes out
    getLatency() samples late.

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

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Samples the output is late. */
    int getLatency() const noexcept { return latency; }

    /** Delays `numSamples` (at most the prepared block) samples of each channel in place by
        getLatency() and scales them so that their true peak stays at or below `ceiling[i]` (a
        linear gain per sample, > 0). */
    void process (float* const* channels, int numChannels, int numSamples, const float* ceiling) noexcept;

private:
    /** One channel's gain computer: the running minimum of the gains its peaks need, their moving
        average and the release. */
    struct GainState
    {
        std::vector<float> minValues; // a deque of (value, sample index) in a ring
        std::vector<std::int64_t> minIndexes;
        int minHead = 0, minSize = 0;
        std::vector<float> averageRing;
        int averagePosition = 0;
        double averageSum = 0.0;
        double reduction = 0.0; // 1 - the last gain: near unity, a float gain's steps would round away
        int quietSamples = 0; // consecutive samples whose peaks needed no reduction
        float lastIntervalPeak = 0.0f; // the interval before the block's first
    };

    /** 1 - the gain of the sample leaving the window, from the gain the newest sample's peak needs
        and the last sample's reduction. */
    double nextReduction (GainState& state, float needed, std::int64_t index, double lastReduction) noexcept;

    /** Gains of a block for one channel, or for two at once (secondNeed not null). */
    void computeGains (GainState& first, const float* firstNeed, float* firstGains, GainState& second, const float* secondNeed, float* secondGains, int numSamples) noexcept;

    /** Samples the running minimum spans: the look-ahead and the interpolator's reach both ways. */
    int minimumSpan() const noexcept { return window + 1 + 2 * detectorDelay; }

    bool isResting (const GainState& state) const noexcept { return state.reduction == 0.0 && state.quietSamples >= 2 * minimumSpan(); }

    int window = 1; // look-ahead in samples; the average spans window + 1
    int latency = 0;
    int detectorDelay = 6; // how many samples late the detector knows a sample's peak, its neighbours' intervals included
    TruePeakInterpolator interpolator;
    int history = 0; // input samples kept from block to block: the delay and the interpolator's reach
    int maximumBlock = 0;
    int ringMask = 0;
    double releaseDecay = 0.0; // per sample, of 1 - gain
    std::int64_t sampleIndex = 0; // of the block's first sample

    // Per channel: `history` samples of the past, then the block.
    std::array<std::vector<float>, maxChannels> input;
    std::array<GainState, maxChannels> states;
    std::vector<float> intervalPeak; // with the interval before the block in front
    std::array<std::vector<float>, maxChannels> need, gains;
    double inverseSpan = 1.0;
};
