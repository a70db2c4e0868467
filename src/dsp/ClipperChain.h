#pragma once

#include "dsp/Biquad.h"
#include "dsp/BlockMeasurements.h"
#include "dsp/ChainControls.h"
#include "dsp/CurveParams.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/LinearReference.h"
#include "dsp/SamplePeakLimiter.h"
#include "dsp/TruePeakLimiter.h"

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
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** The nine smoothed controls, in the order they advance each sample. */
    enum SmootherIndex
    {
        inputGainSmoother,
        shapeSmoother,
        outputGainSmoother,
        masterGainSmoother,
        mixSmoother,
        edgeSmoother,
        lowProtectSmoother,
        ceilingSmoother,
        powerSmoother,
        numSmoothers
    };

    static constexpr int maxChannels = 2;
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
    const Smoother& getSmoother (SmootherIndex index) const noexcept { return smoothers[static_cast<size_t> (index)]; }
    const HalfBandOversampler* getOversampler (int index) const noexcept;

    /** Smoother targets (the values the chain computes with) for a set of plain parameter values. */
    static std::array<float, numSmoothers> mapControls (const ChainControls& controls) noexcept;

    /** "oversampling" plain value to a choice index 0 ... 3. */
    static int oversamplingIndexOf (const ChainControls& controls) noexcept;

    static bool truePeakOf (const ChainControls& controls) noexcept;

    static bool deltaOf (const ChainControls& controls) noexcept;

private:
    /** An oversampling choice (0 = direct path), a mode and the true-peak switch: the switches
        that change the path. */
    struct PathChoice
    {
        int oversampling = 0;
        int mode = 0;
        bool truePeak = false;

        bool operator== (const PathChoice& other) const noexcept { return oversampling == other.oversampling && mode == other.mode && truePeak == other.truePeak; }
        bool operator!= (const PathChoice& other) const noexcept { return ! operator== (other); }
    };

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
    void processSlice (float* const* channels, float* const* withoutDelta, int numActive, int numSamples, PathChoice requested, BlockReport& report) noexcept;

    /** Makes `requested` the active path and starts the crossfade from the old one; the latency
        changes at once. */
    void startSwitch (PathChoice requested, BlockReport& report) noexcept;

    /** Advances the smoothers over the block into the per-sample arrays; returns true when the
        curve coefficients are the same for every sample of the block. While a crossfade runs,
        every sample gets its own coefficients, for the old mode as well. */
    bool fillControls (int numSamples, int modeIndex, int previousModeIndex, bool fadingNow) noexcept;

    /** Input gain, DC high-pass and band split of one channel into the band buffers. Returns the
        channel's input peak; clears `finite` if a filter's state overflowed. */
    float splitBands (int channel, const float* input, int numSamples, bool& finite) noexcept;

    /** Writes the raw input into the dry delay line at the write position; does not advance it. */
    void writeDryDelay (const float* const* channels, int numActive, int numSamples) noexcept;

    /** The input of `latency` samples ago for each sample of the slice, into the aligned dry buffer. */
    void readDryDelay (int numActive, int numSamples, int latency) noexcept;

    /** The direct path with its mix in one pass, in place: the settled path without the
        true-peak limiter. */
    template <int modeIndex>
    void renderDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, float& clipExcess) noexcept;

    /** The direct path's wet signal (before the mix) into `wet`; modeIndex -1 runs `curve`. */
    template <int modeIndex>
    void renderDirectWet (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, float* const* linear) noexcept;

    /** The oversampled path's down-sampled wet signal (before the mix) into `wet`; modeIndex -1
        runs `curve`. */
    template <int modeIndex, int factor>
    void renderOversampled (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, bool& finite, float* const* linear) noexcept;

    template <int modeIndex>
    void runOversampled (int factor, float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, bool& finite, float* const* linear) noexcept;

    /** One path's wet signal into `wet`: its own mode at full speed, or `curve` while crossfading;
        and its linear reference into `linear` unless that is idle. */
    void renderWet (int oversamplingIndex, float* const* wet, int numActive, int numSamples, bool curveConstant, int modeIndex, const CurveBlend* curve, float& clipExcess, bool& finite, const LinearSignal& linear) noexcept;

    /** The path's peak limiter on `wet` (in place), the delta, then the mix with the dry signal
        delayed by the path's latency, master gain and power into `out`. */
    void finishPath (PathChoice path, float* const* wet, float* const* out, int numActive, int numSamples, const LinearSignal& linear) noexcept;

    /** Clears an oversampled path's memory: oversampler, add-back delay and limiters. */
    void resetPath (int oversamplingIndex) noexcept;

    int latencyForPath (PathChoice path) const noexcept { return latencyForChoice (path.oversampling, path.truePeak); }

    const CurveParams& curveParamsFor (float shape, int modeIndex) noexcept;
    void resetSignalState() noexcept;

    /** Replaces non-finite samples by silence; returns true when it had to. */
    static bool mendNonFinite (float* const* channels, int numActive, int numSamples) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int maximumBlockSize = 0;

    // The 18 Hz high-pass keeps its state in double: in float, its poles so close to z = 1 turn
    // rounding into audible low-frequency wander that the curve then modulates.
    std::array<Biquad<double>, maxChannels> dcHighPass;
    std::array<Biquad<float>, maxChannels> lowBand, highBand;
    std::array<Smoother, numSmoothers> smoothers;

    /** What each smoother is: its ramp length, its target for a set of plain parameter values,
        and the per-sample array it fills for a block (none for the shape, whose values become
        curve coefficients). Indexed by SmootherIndex. */
    struct SmootherSpec
    {
        double rampSeconds = 0.0;
        float (*target) (const ChainControls&) noexcept = nullptr;
        std::vector<float> ClipperChain::*values = nullptr;
    };

    static const std::array<SmootherSpec, numSmoothers> smootherSpecs;

    // Index 0 ("Off") stays empty; 1 ... 3 are built in prepare().
    std::array<std::unique_ptr<HalfBandOversampler>, numOversamplingChoices> oversamplers;

    // Per oversampling choice, so that a crossfade between two paths runs each with its own state.
    // The direct path's curve already ends at the ceiling, so its sample-peak limiter stays unused.
    std::array<SamplePeakLimiter, numOversamplingChoices> samplePeakLimiters;
    std::array<TruePeakLimiter, numOversamplingChoices> truePeakLimiters;
    int truePeakLatency = 0; // samples

    // The low band added back after the curve waits as long as the up-sampling filters delay the
    // signal it joins: per choice, highest-rate samples and each channel's last ones.
    std::array<int, numOversamplingChoices> addBackDelay {};
    std::array<std::array<std::vector<float>, maxChannels>, numOversamplingChoices> addBackHistory;

    // Work space, channels x maximum block: the three bands of the split; the shaped signal that
    // is oversampled, the low band to add back after the curve, the wet signal and the
    // latency-aligned dry signal; the old path's wet signal and output while crossfading.
    juce::AudioBuffer<float> bandU, bandLo, bandHi;
    juce::AudioBuffer<float> shapedBuffer, addBackBuffer, wetBuffer, alignedDryBuffer;
    juce::AudioBuffer<float> fadeWetBuffer, fadeBuffer;

    // Controls of each base-rate sample of the block, held over its sub-samples.
    std::vector<CurveParams> blockCurveParams, blockPreviousCurveParams;
    std::vector<float> blockOutputGain, blockMasterGain, blockMix, blockCeiling, blockPower;
    std::vector<float> blockInputGain, blockEdge, blockLowProtect;
    std::vector<float> blockFadeGain; // weight of the new path while crossfading, 0 ... 1
    std::vector<float> blockDelta; // how much of the linear reference the wet signal loses, 0 ... 1
    std::vector<float> blockSlope; // the curve's small-signal gain per base-rate sample, for the reference

    // Scratch of maximum block x 8 for the held controls and the ceiling excess at the
    // oversampled rate (the add-back's with room for its delay in front).
    std::vector<float> subAddBack, subOutputGain, subCeiling, subExcess;

    // Keeps the dry path aligned with the oversampler's latency: channels x delayLength samples,
    // written on every block, so a switch finds the input's recent past already there.
    juce::AudioBuffer<float> dryDelay;
    int delayLength = 0;
    int writePosition = 0;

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

    // The path the audio runs through, the one it fades from, and the crossfade's progress in
    // samples: it waits `fadeDelay` samples (while a freshly reset oversampler fills), then
    // ramps over `fadeLength`.
    PathChoice activePath, previousPath;
    int fadeLength = 1;
    int fadeDelay = 0;
    int fadePosition = 0;
    bool fading = false;

    // Curve coefficients of the last shape value seen; the shape is settled most of the time.
    CurveParams cachedCurveParams, cachedPreviousCurveParams;
    float cachedShape = -1.0f, cachedPreviousShape = -1.0f;
    int cachedMode = -1, cachedPreviousMode = -1;

    JUCE_DECLARE_NON_COPYABLE (ClipperChain)
};
