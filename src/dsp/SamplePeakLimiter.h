#pragma once

#include <array>
#include <cstddef>

/** Keeps every sample of a down-sampled wet signal at or below the ceiling by lowering its gain,
    never by clipping its waveform again at the base rate (which would bring back the aliasing the
    oversampling removed). No latency: where a sample would pass the ceiling, the channel's gain
    drops at once to what that sample needs, holds while peaks near that level keep coming, then
    recovers smoothly. Channels are limited independently, as the rest of the chain treats them.

    prepare() on the message or host setup thread; reset() and process() on the audio thread,
    never allocating, locking or logging. */
class SamplePeakLimiter
{
public:
    static constexpr int maxChannels = 2;

    /** How long the gain stays down after the last peak that needed it, in seconds: longer than
        the beat between a tone's period and the sample grid, so a steady tone gets a steady gain. */
    static constexpr double holdSeconds = 0.005;

    /** Time constant of the recovery once the hold ends, in seconds. */
    static constexpr double releaseSeconds = 0.02;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Scales `numSamples` samples of each channel in place so that none passes `ceiling[i]`
        (a linear gain per sample, > 0). */
    void process (float* const* channels, int numChannels, int numSamples, const float* ceiling) noexcept;

    /** Gain a channel applied to its last sample (1 at rest). */
    float getGain (int channel) const noexcept { return static_cast<float> (1.0 - reduction[static_cast<std::size_t> (channel)]); }

private:
    // 1 - the gain, per channel, in double: near unity the release's steps are smaller than half a
    // unit in the last place of a float gain, which would stall just short of rest for good.
    std::array<double, maxChannels> reduction {};
    std::array<int, maxChannels> holdLeft {};
    int holdSamples = 1;
    double releaseDecay = 0.0; // per sample, of 1 - gain
};
