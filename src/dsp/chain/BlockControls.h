#pragma once

#include "dsp/ChainControls.h"
#include "dsp/CurveParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The chain's controls over one block: the nine smoothed controls in the chain's units (linear
    gains, 0 ... 1 amounts), advanced sample by sample into per-sample arrays, and the curve
    coefficients of each sample. The shape is settled most of the time, so the coefficients of the
    last shape seen are kept and computed again only when it moves.

    prepare() allocates; the rest runs on the audio thread without allocating. */
class BlockControls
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

    /** Smoother targets (the values the chain computes with) for a set of plain parameter values. */
    static std::array<float, numSmoothers> mapControls (const ChainControls& controls) noexcept;

    /** How long a smoother ramps to a new target, in seconds. */
    static double rampSecondsOf (SmootherIndex index) noexcept;

    /** Sizes the arrays for `maximumBlockSize` samples; the smoothers start settled on `controls`. */
    void prepare (double sampleRate, int maximumBlockSize, const ChainControls& controls);

    /** New targets for the smoothers to ramp to from where they are. */
    void setTargets (const ChainControls& controls) noexcept;

    /** Every smoother at its target at once. */
    void settle() noexcept;

    /** Advances the smoothers over `numSamples` into the per-sample arrays; returns true when the
        curve coefficients are the same for every sample of the block (curveParams()[0] then holds
        them). While a crossfade runs every sample gets its own coefficients, for the old mode as
        well (previousCurveParams()). */
    bool fill (int numSamples, int modeIndex, int previousModeIndex, bool fading) noexcept;

    const Smoother& getSmoother (SmootherIndex index) const noexcept { return smoothers[static_cast<size_t> (index)]; }

    // The block's values, one per sample, as fill() left them.
    const float* inputGain() const noexcept { return blockInputGain.data(); }
    const float* outputGain() const noexcept { return blockOutputGain.data(); }
    const float* masterGain() const noexcept { return blockMasterGain.data(); }
    const float* mix() const noexcept { return blockMix.data(); }
    const float* edge() const noexcept { return blockEdge.data(); }
    const float* lowProtect() const noexcept { return blockLowProtect.data(); }
    const float* ceiling() const noexcept { return blockCeiling.data(); }
    const float* power() const noexcept { return blockPower.data(); }
    const CurveParams* curveParams() const noexcept { return blockCurveParams.data(); }
    const CurveParams* previousCurveParams() const noexcept { return blockPreviousCurveParams.data(); }

private:
    const CurveParams& curveParamsFor (float shape, int modeIndex) noexcept;

    /** What each smoother is: its ramp length, its target for a set of plain parameter values,
        and the per-sample array it fills for a block (none for the shape, whose values become
        curve coefficients). Indexed by SmootherIndex. */
    struct SmootherSpec
    {
        double rampSeconds = 0.0;
        float (*target) (const ChainControls&) noexcept = nullptr;
        std::vector<float> BlockControls::*values = nullptr;
    };

    static const std::array<SmootherSpec, numSmoothers> smootherSpecs;

    std::array<Smoother, numSmoothers> smoothers;

    // Controls of each base-rate sample of the block, held over its sub-samples.
    std::vector<CurveParams> blockCurveParams, blockPreviousCurveParams;
    std::vector<float> blockOutputGain, blockMasterGain, blockMix, blockCeiling, blockPower;
    std::vector<float> blockInputGain, blockEdge, blockLowProtect;

    // Curve coefficients of the last shape and mode seen, for the path and the one it fades from.
    CurveParams cachedCurveParams, cachedPreviousCurveParams;
    float cachedShape = -1.0f, cachedPreviousShape = -1.0f;
    int cachedMode = -1, cachedPreviousMode = -1;
};
