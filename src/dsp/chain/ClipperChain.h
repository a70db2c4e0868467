#pragma once

#include "dsp/BlockMeasurements.h"
#include "dsp/ChainControls.h"
#include "dsp/CurveParams.h"
#include "dsp/DspChannels.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearReference.h"
#include "dsp/SamplePeakLimiter.h"
#include "dsp/TruePeakLimiter.h"
#include "dsp/chain/AddBackDelay.h"
#include "dsp/chain/BandSplit.h"
#include "dsp/chain/BlockControls.h"
#include "dsp/chain/DryDelay.h"
#include "dsp/chain/PathSwitcher.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

/** The audio-thread signal path: input gain, DC high-pass, band split with edge and low-protect
    shaping, transfer curve, low-band add-back, output gain, ceiling, dry/wet mix, master gain and
    the power crossfade, run directly or oversampled 2x, 4x or 8x.

    After down-sampling, the wet signal's sample peaks are held at the ceiling by a gain limiter
    without latency (SamplePeakLimiter), or, with "truePeak" on, its true peaks by a look-ahead
    limiter (TruePeakLimiter) whose delay is added to every choice's latency and to the dry path.

    With "delta" on, the wet signal becomes what the curve and the ceiling stages changed: the wet
    signal minus the same path with the curve replaced by its small-signal gain and no ceiling
    (LinearReference), at the same latency. It fades in and out over the power ramp, after the
    reference has filled; mix, master and power act on it as on the wet signal.

    A change of oversampling choice, mode or true-peak switch crossfades from the old path to the
    new one over `switchFadeSeconds`; the latency the audio carries changes at once. Blocks longer than the
    prepared maximum are processed in slices of the prepared size.

    prepare() (message or host setup thread) allocates everything; process() (audio thread) never
    allocates, locks or logs. The owner must not run both at once. */
class ClipperChain
{
public:
    using Smoother = BlockControls::Smoother;
    using SmootherIndex = BlockControls::SmootherIndex;

    static constexpr int maxChannels = DspChannels::maximum;
    static constexpr int numOversamplingChoices = 4;
    static constexpr int minimumDelayLineLength = 512;

    /** Crossfade from the old path to the new one when the oversampling choice or the mode
        changes, as long as the power ramp. */
    static constexpr double switchFadeSeconds = 0.02;

    /** How long the output keeps ringing after the input stops until it stays below -100 dBFS,
        in seconds: measured 0.243 s at the most extreme settings (every gain and shaping control
        at its maximum, any choice and mode, 44.1 to 96 kHz), mostly the 18 Hz high-pass ringing
        into the curve, rounded up to 10 ms. */
    static constexpr double tailSeconds = 0.25;

    struct BlockReport
    {
        bool processed = false; // false for empty blocks and before preparation: audio untouched
        bool latencyChanged = false; // the oversampling choice moved the latency in this block
        bool deltaRunning = false; // the delta played or faded in this block: the output differs from `withoutDelta`
        BlockMeasurements measurements;
    };

    ClipperChain();
    ~ClipperChain();

    /** Sizes and resets everything for the given rate, block size and channel count; the
        smoothers start settled on the values of `controls`. */
    void prepare (double sampleRate, int maximumBlockSize, int numInputChannels, const ChainControls& controls);

    /** Processes the first `numInputChannels` channels of `buffer` in place and clears the rest.
        Any length: blocks above the prepared maximum run in slices of the prepared size.
        `withoutDelta`, when not null (at least the active channels x the block's length), gets
        the output as it would be with the delta off: level matching measures that. */
    BlockReport process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ChainControls& controls, float* const* withoutDelta = nullptr) noexcept;

    /** Back to the prepared state without reallocating: filters, delay lines, oversamplers,
        limiters and the linear reference hold silence, no crossfade runs, the smoothers rest on
        their targets and the delta is either fully on or off. Audio thread or with it stopped. */
    void reset() noexcept;

    /** Latency in samples of an "oversampling" index with the true-peak limiter off: 0 for "Off",
        negative indexes and missing oversamplers; indexes above 3 count as 3. */
    int latencyForChoice (int oversamplingIndex) const noexcept;

    /** The same with the true-peak limiter on or off. */
    int latencyForChoice (int oversamplingIndex, bool truePeak) const noexcept;

    /** What the true-peak limiter adds to every choice's latency, in samples. */
    int getTruePeakLatency() const noexcept { return truePeakLatency; }

    /** Latency the audio currently carries, in samples: that of the path switched to last. */
    int getCurrentLatency() const noexcept { return currentLatency; }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    const Smoother& getSmoother (SmootherIndex index) const noexcept { return controlsOfBlock.getSmoother (index); }
    const HalfBandOversampler* getOversampler (int index) const noexcept;

    /** "oversampling" plain value to a choice index 0 ... 3. */
    static int oversamplingIndexOf (const ChainControls& controls) noexcept;

    static bool truePeakOf (const ChainControls& controls) noexcept;

    static bool deltaOf (const ChainControls& controls) noexcept;

private:
    /** The curve of a path during a mode crossfade: `from` blended towards `to` by per-sample
        gains; without gains only `from` applies. Curve coefficients per base-rate sample. */
    struct CurveBlend
    {
        int fromMode = 0;
        const CurveParams* fromParams = nullptr;
        int toMode = 0;
        const CurveParams* toParams = nullptr;
        const float* gains = nullptr;
    };

    /** What rendering a path's wet signal over a slice found. */
    struct RenderTally
    {
        float clipExcess = 0.0f; // how far the ceiling cut: sum of |y - z| over samples and channels, per base-rate sample
        bool finite = true; // false when the signal overflowed on its way to the oversampler
    };

    /** Where a path's linear reference goes for the delta: as rendered and delayed by the
        true-peak latency, channels x block. `now` is null while the delta is idle. `withoutDelta`,
        when not null, gets the path's output with the delta left out. */
    struct LinearSignal
    {
        float* const* now = nullptr;
        float* const* late = nullptr;
        float* const* withoutDelta = nullptr;
    };

    /** Starts the linear reference when the delta is switched on and fills the block's delta
        amounts (0 ... 1). */
    void updateDelta (int numSamples) noexcept;

    /** At most `maximumBlockSize` samples. */
    void processSlice (float* const* channels, float* const* withoutDelta, int numActive, int numSamples, ChainPath requested, BlockReport& report) noexcept;

    /** Makes `requested` the active path, starts afresh what of it was idle and starts the
        crossfade from the old one; the latency changes at once. */
    void startSwitch (ChainPath requested, BlockReport& report) noexcept;

    /** Input gain, DC high-pass and band split of one channel into the band buffers. Returns the
        channel's input peak; clears `finite` if a filter's state overflowed. */
    float splitBands (int channel, const float* input, int numSamples, bool& finite) noexcept;

    /** The direct path with its mix in one pass, in place: the settled path without the
        true-peak limiter. */
    template <int modeIndex>
    void renderDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, RenderTally& tally) noexcept;

    /** The direct path's wet signal (before the mix) into `wet`; modeIndex -1 runs `curve`. */
    template <int modeIndex>
    void renderDirectWet (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept;

    /** The oversampled path's down-sampled wet signal (before the mix) into `wet`; modeIndex -1
        runs `curve`. */
    template <int modeIndex, int factor>
    void renderOversampled (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept;

    template <int modeIndex>
    void runOversampled (int factor, float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept;

    /** One path's wet signal into `wet`: its own mode at full speed, or `curve` while crossfading;
        and its linear reference into `linear` unless that is idle. */
    void renderWet (int oversamplingIndex, float* const* wet, int numActive, int numSamples, bool curveConstant, int modeIndex, const CurveBlend* curve, RenderTally& tally, const LinearSignal& linear) noexcept;

    /** The path's peak limiter on `wet` (in place), the delta, then the mix with the dry signal
        delayed by the path's latency, master gain and power into `out`. */
    void finishPath (ChainPath path, float* const* wet, float* const* out, int numActive, int numSamples, const LinearSignal& linear) noexcept;

    /** Clears an oversampled path's memory: oversampler, add-back delay and limiters. */
    void resetPath (int oversamplingIndex) noexcept;

    int latencyForPath (ChainPath path) const noexcept { return latencyForChoice (path.oversampling, path.truePeak); }

    void resetSignalState() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int maximumBlockSize = 0;

    BandSplit bandSplit;
    BlockControls controlsOfBlock;

    // Index 0 ("Off") stays empty; 1 ... 3 are built in prepare().
    std::array<std::unique_ptr<HalfBandOversampler>, numOversamplingChoices> oversamplers;

    // Per oversampling choice, so that a crossfade between two paths runs each with its own state.
    // The direct path's curve already ends at the ceiling, so its sample-peak limiter stays unused.
    std::array<SamplePeakLimiter, numOversamplingChoices> samplePeakLimiters;
    std::array<TruePeakLimiter, numOversamplingChoices> truePeakLimiters;
    int truePeakLatency = 0; // samples

    // Per choice: the low band added back after the curve, aligned with the up-sampled signal.
    std::array<AddBackDelay, numOversamplingChoices> addBackDelays;

    // Work space, channels x maximum block: the three bands of the split; the shaped signal that
    // is oversampled, the low band to add back after the curve, the wet signal and the
    // latency-aligned dry signal; the old path's wet signal and output while crossfading.
    juce::AudioBuffer<float> bandU, bandLo, bandHi;
    juce::AudioBuffer<float> shapedBuffer, addBackBuffer, wetBuffer, alignedDryBuffer;
    juce::AudioBuffer<float> fadeWetBuffer, fadeBuffer;

    std::vector<float> blockFadeGain; // weight of the new path while crossfading, 0 ... 1
    std::vector<float> blockDelta; // how much of the linear reference the wet signal loses, 0 ... 1
    std::vector<float> blockSlope; // the curve's small-signal gain per base-rate sample, for the reference

    // Scratch of maximum block x 8 for the held controls and the ceiling excess at the
    // oversampled rate (the add-back's with room for its delay in front).
    std::vector<float> subAddBack, subOutputGain, subCeiling, subExcess;

    DryDelay dryDelay;

    int currentLatency = 0; // samples, of the active path

    // The delta: the linear reference, its per-path signal (as rendered and delayed by the
    // true-peak latency; the old path's while crossfading), and its ramp. The reference runs
    // while the delta is on or still fading out; switched on, it first waits `deltaWait`
    // samples for its filters to fill.
    LinearReference linearReference;
    juce::AudioBuffer<float> linearBuffer, lateLinearBuffer, fadeLinearBuffer, fadeLateLinearBuffer;
    juce::AudioBuffer<float> fadeWithoutDeltaBuffer; // the old path's output without the delta while crossfading
    Smoother deltaSmoother;
    bool deltaRequested = false;
    bool deltaRunning = false;
    int deltaWait = 0;

    // The path the audio runs through and the crossfade from the one before.
    PathSwitcher paths;

    JUCE_DECLARE_NON_COPYABLE (ClipperChain)
};
