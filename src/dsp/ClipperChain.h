#pragma once

#include "dsp/BlockMeasurements.h"
#include "dsp/ChainControls.h"
#include "dsp/CurveParams.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

/** The audio-thread signal path: input gain, DC high-pass, band split with edge and low-protect
    shaping, transfer curve, low-band add-back, output gain, ceiling, dry/wet mix, master gain and
    the power crossfade, run directly or oversampled 2x, 4x or 8x.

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

    struct BlockReport
    {
        bool processed = false; // false for empty or oversized blocks, which stay untouched
        bool latencyChanged = false; // the oversampling choice moved the latency in this block
        BlockMeasurements measurements;
    };

    ClipperChain();
    ~ClipperChain();

    /** Sizes and resets everything for the given rate, block size and channel count; the
        smoothers start settled on the values of `controls`. */
    void prepare (double sampleRate, int maximumBlockSize, int numInputChannels, const ChainControls& controls);

    /** Processes the first `numInputChannels` channels of `buffer` in place and clears the rest. */
    BlockReport process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ChainControls& controls) noexcept;

    /** Latency in samples of an "oversampling" index: 0 for "Off", negative indexes and missing
        oversamplers; indexes above 3 count as 3. */
    int latencyForChoice (int oversamplingIndex) const noexcept;

    /** Latency the audio currently carries, in samples. */
    int getCurrentLatency() const noexcept { return currentLatency; }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    int getDelayLineLength() const noexcept { return delayLength; }
    double getSampleRate() const noexcept { return sampleRate; }
    const Smoother& getSmoother (SmootherIndex index) const noexcept { return smoothers[static_cast<size_t> (index)]; }
    const juce::dsp::Oversampling<float>* getOversampler (int index) const noexcept;

    /** Ramp length in seconds of each smoother. */
    static constexpr std::array<double, numSmoothers> rampSeconds { 0.02, 0.03, 0.03, 0.03, 0.03, 0.04, 0.04, 0.02, 0.02 };

    /** Smoother targets (the values the chain computes with) for a set of plain parameter values. */
    static std::array<float, numSmoothers> mapControls (const ChainControls& controls) noexcept;

    /** "oversampling" plain value to a choice index 0 ... 3. */
    static int oversamplingIndexOf (const ChainControls& controls) noexcept;

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using FilterBank = std::array<Filter, maxChannels>;

    /** Advances the smoothers over the block into the per-sample arrays; returns true when the
        curve coefficients are the same for every sample of the block. */
    bool fillControls (int numSamples, int modeIndex) noexcept;

    /** Input gain, DC high-pass and band split of one channel: `u` receives the high-passed
        signal, `lo` and `hi` the two bands. Returns the channel's input peak. */
    float splitBands (int channel, const float* input, float* u, float* lo, float* hi, int numSamples) noexcept;

    template <int modeIndex>
    void processDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept;

    template <int modeIndex, int factor>
    void processOversampled (float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept;

    template <int modeIndex>
    void runOversampled (int factor, float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept;

    const CurveParams& curveParamsFor (float shape, int modeIndex) noexcept;
    void resetSignalState() noexcept;
    void clearDryDelay() noexcept;

    /** Replaces non-finite samples by silence; returns true when it had to. */
    static bool mendNonFinite (float* const* channels, int numActive, int numSamples) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int maximumBlockSize = 0;

    FilterBank dcHighPass, lowBand, highBand;
    std::array<Smoother, numSmoothers> smoothers;

    // Index 0 ("Off") stays empty; 1 ... 3 are built in prepare().
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, numOversamplingChoices> oversamplers;

    // Oversampled path work space, channels x maximum block.
    juce::AudioBuffer<float> wetBuffer, alignedDryBuffer, addBackBuffer;

    // Controls of each base-rate sample of the block, held over its sub-samples.
    std::vector<CurveParams> blockCurveParams;
    std::vector<float> blockOutputGain, blockMasterGain, blockMix, blockCeiling, blockPower;
    std::vector<float> blockInputGain, blockEdge, blockLowProtect;

    // Scratch of maximum block entries, and of maximum block x 8 for the held controls and the
    // ceiling excess at the oversampled rate.
    std::vector<float> scratch;
    std::vector<float> subAddBack, subOutputGain, subCeiling, subExcess;

    // Keeps the dry path aligned with the oversampler's latency: channels x delayLength samples.
    juce::AudioBuffer<float> dryDelay;
    int delayLength = 0;
    int writePosition = 0;
    bool dryDelayClear = true;

    int currentLatency = 0; // samples

    // Curve coefficients of the last shape value seen; the shape is settled most of the time.
    CurveParams cachedCurveParams;
    float cachedShape = -1.0f;
    int cachedMode = -1;

    JUCE_DECLARE_NON_COPYABLE (ClipperChain)
};
