/*
 * Turns plain parameter values into nine smoothed controls and then, block by block, into
 * per-sample arrays and curve coefficients. A static spec table gives each smoother its ramp
 * length, its mapping from the parameters and the array it fills. prepare() sizes the arrays and
 * starts every smoother settled, setTargets() starts ramps, and fill() advances them over a block.
 * The shape smoother fills no array: its values become CurveParams through a one-entry cache, and
 * a second cache serves the mode a crossfade leaves.
 */
#include "dsp/chain/BlockControls.h"

#include "dsp/TransferCurve.h"

#include <cmath>

namespace
{
// At or below -100 dB the gain is exactly 0 rather than a tiny power; -6 dB gives about 0.501.
float decibelsToGain (float decibels) noexcept { return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f; }
} // namespace

// Built once, with each entry at its SmootherIndex, so smootherSpecs[i] describes smoothers[i].
const std::array<BlockControls::SmootherSpec, BlockControls::numSmoothers> BlockControls::smootherSpecs = []
{
    std::array<SmootherSpec, numSmoothers> specs {};
    specs[inputGainSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                                 { return decibelsToGain (c[Parameter::input]); },
                                 &BlockControls::blockInputGain };
    // A shape of 0 maps to 1 and a shape of 1 maps to 1.07. The null array makes fill() skip this
    // smoother in its array loop.
    specs[shapeSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                             { return 1.0f + 0.07f * c[Parameter::shape]; },
                             nullptr };
    specs[outputGainSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                                  { return decibelsToGain (c[Parameter::output]); },
                                  &BlockControls::blockOutputGain };
    specs[masterGainSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                                  { return decibelsToGain (c[Parameter::master]); },
                                  &BlockControls::blockMasterGain };
    // Mix, edge and low protect are scaled by 0.01, so 50 gives 0.5.
    specs[mixSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                           { return 0.01f * c[Parameter::mix]; },
                           &BlockControls::blockMix };
    specs[edgeSmoother] = { 0.04, [] (const ChainControls& c) noexcept
                            { return 0.01f * c[Parameter::edge]; },
                            &BlockControls::blockEdge };
    specs[lowProtectSmoother] = { 0.04, [] (const ChainControls& c) noexcept
                                  { return 0.01f * c[Parameter::lowProtect]; },
                                  &BlockControls::blockLowProtect };
    specs[ceilingSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                               { return decibelsToGain (c[Parameter::ceiling]); },
                               &BlockControls::blockCeiling };
    // Power becomes a 0 or 1 target at the 0.5 threshold, and the 20 ms ramp turns a switch into a
    // linear fade.
    specs[powerSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                             { return c[Parameter::power] >= 0.5f ? 1.0f : 0.0f; },
                             &BlockControls::blockPower };
    return specs;
}();

std::array<float, BlockControls::numSmoothers> BlockControls::mapControls (const ChainControls& controls) noexcept
{
    std::array<float, numSmoothers> targets {};

    for (size_t i = 0; i < targets.size(); ++i)
        targets[i] = smootherSpecs[i].target (controls);

    return targets;
}

double BlockControls::rampSecondsOf (SmootherIndex index) noexcept { return smootherSpecs[static_cast<size_t> (index)].rampSeconds; }

void BlockControls::prepare (double sampleRate, int maximumBlockSize, const ChainControls& controls)
{
    // At least one entry, so curveParams()[0] exists even for a zero block size.
    const auto blockEntries = static_cast<size_t> (std::max (maximumBlockSize, 1));
    blockCurveParams.assign (blockEntries, CurveParams {});
    blockPreviousCurveParams.assign (blockEntries, CurveParams {});
    for (auto* array : { &blockOutputGain, &blockMasterGain, &blockMix, &blockCeiling, &blockPower, &blockInputGain, &blockEdge, &blockLowProtect })
        array->assign (blockEntries, 0.0f);

    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].reset (sampleRate, smootherSpecs[i].rampSeconds);
        // Starting at the targets, not ramping to them, keeps the first block from gliding in from
        // another value.
        smoothers[i].setCurrentAndTargetValue (targets[i]);
    }

    // Both caches are invalidated: unless the shape and mode happen to equal -1, the next lookup
    // recomputes.
    cachedShape = cachedPreviousShape = -1.0f;
    cachedMode = cachedPreviousMode = -1;
}

void BlockControls::setTargets (const ChainControls& controls) noexcept
{
    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setTargetValue (targets[i]);
}

// Each current value jumps to its target, so the next fill() sees no smoothing and writes constant
// arrays.
void BlockControls::settle() noexcept
{
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

const CurveParams& BlockControls::curveParamsFor (float shape, int modeIndex) noexcept
{
    // Exact comparison suffices: a settled shape repeats the same value, so computeCurveParams
    // runs only when the shape or mode changes.
    if (shape != cachedShape || modeIndex != cachedMode)
    {
        cachedCurveParams = TransferCurve::computeCurveParams (shape, modeIndex);
        cachedShape = shape;
        cachedMode = modeIndex;
    }

    return cachedCurveParams;
}

bool BlockControls::fill (int numSamples, int modeIndex, int previousModeIndex, bool fading) noexcept
{
    // The smoothers are independent, so each can fill its own array in turn; a settled one gives
    // its target for every sample.
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        // The shape has no array; it is advanced below, after the other controls.
        if (smootherSpecs[i].values == nullptr)
            continue;

        auto& smoother = smoothers[i];
        // The pointer-to-member picks this object's array for the smoother.
        float* destination = (this->*smootherSpecs[i].values).data();

        if (! smoother.isSmoothing())
            std::fill (destination, destination + numSamples, smoother.getTargetValue());
        else
            for (int j = 0; j < numSamples; ++j)
                destination[j] = smoother.getNextValue();
    }

    auto& shape = smoothers[shapeSmoother];
    if (! fading)
    {
        if (! shape.isSmoothing())
        {
            // Only entry 0 is written here; the later entries are left over from earlier blocks,
            // and the true return tells the caller to read just [0].
            blockCurveParams[0] = curveParamsFor (shape.getTargetValue(), modeIndex);
            return true;
        }

        // A ramping shape gets coefficients per sample, through the cache, so repeated values cost
        // nothing more.
        for (int j = 0; j < numSamples; ++j)
            blockCurveParams[static_cast<size_t> (j)] = curveParamsFor (shape.getNextValue(), modeIndex);
        return false;
    }

    // During a crossfade every sample gets coefficients for both modes, even with a settled shape,
    // whose getNextValue() then returns its target. Each mode keeps its own cache, so a constant
    // shape costs one computation per mode.
    for (int j = 0; j < numSamples; ++j)
    {
        const float s = shape.getNextValue();
        blockCurveParams[static_cast<size_t> (j)] = curveParamsFor (s, modeIndex);
        if (s != cachedPreviousShape || previousModeIndex != cachedPreviousMode)
        {
            cachedPreviousCurveParams = TransferCurve::computeCurveParams (s, previousModeIndex);
            cachedPreviousShape = s;
            cachedPreviousMode = previousModeIndex;
        }
        blockPreviousCurveParams[static_cast<size_t> (j)] = cachedPreviousCurveParams;
    }
    return false;
}
