/*
 * Runs audio through a clipping chain: input gain, a DC high-pass and a low/high band split, then
 * a band-shaped transfer curve at the base rate or oversampled by 2, 4 or 8. A ceiling and an
 * optional limiter follow, and the result is mixed with a dry signal delayed to the same latency.
 * For each slice, process maps the controls to smoother targets, and fillControls expands them
 * into per-sample arrays that the render functions read. A change of oversampling, mode or
 * true-peak path goes through startSwitch, which renders the previous path beside the active one
 * and crossfades until the fade ends. A delta output subtracts a linear reference so only what the
 * curve and ceiling changed is heard, and non-finite values are zeroed and restart the signal
 * state.
 */
#include "dsp/ClipperChain.h"

#include "dsp/TransferCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Levels at or below -100 dB give exactly 0; otherwise 10^(dB/20), so -6 dB gives about 0.501 and
// 0 dB gives 1.
float decibelsToGain (float decibels) noexcept { return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f; }

// Clamps y into [-ceiling, ceiling]; the ceilings passed in come from decibelsToGain, so they are
// never negative.
float limit (float y, float ceiling) noexcept { return y < -ceiling ? -ceiling : std::min (ceiling, y); }

// Band shaping around the curve: "edge" pushes the high band into it, "low protect" holds part of
// the low band back from it and adds a smaller part back after it. Both controls arrive as 0 ... 1.
constexpr float edgeWeight = 1.5f;
// With low protect at 1 and a low band of 0.5, the curve input loses 0.14, and 0.1 is added back
// after the curve, before the output gain.
constexpr float lowProtectHoldBack = 0.28f;
constexpr float lowProtectAddBack = 0.2f;

// Worked example: u = 0.5, edge = 1, hi = 0.2 and low protect 0 give 0.5 + 1.5 * 0.2 = 0.8 into
// the curve.
float shapedInput (float u, float edge, float hi, float lowProtect, float lo) noexcept
{
    return u + edgeWeight * edge * hi - lowProtectHoldBack * lowProtect * lo;
}

float lowAddBack (float lowProtect, float lo) noexcept { return lowProtectAddBack * lowProtect * lo; }

// The wet sample mixed with the dry one, then master gain and power around the dry sample.
float mixWithDry (float wet, float dry, float mix, float masterGain, float power) noexcept
{
    // Power 0 returns the dry sample whatever the other values are, and mix 1 with master and
    // power at 1 returns the wet sample. With wet 0.8, dry 0.4 and mix 0.5 the result is 0.6. With
    // mix 0 and master 2 the result is twice the dry sample, so master scales the mixed signal.
    return (((wet - dry) * mix + dry) * masterGain - dry) * power + dry;
}

// Where a block's curve coefficients come from: one set for the whole block, or one per base-rate
// sample. Both give the loops below one body.
struct FixedCurve
{
    CurveParams params;
    // Ignores the sample index, so every sample of the block uses one parameter set.
    const CurveParams& at (size_t) const noexcept { return params; }
};

// Indexed by base-rate sample, so the array it points at needs an entry for every sample of the
// block.
struct CurvePerSample
{
    const CurveParams* params;
    const CurveParams& at (size_t i) const noexcept { return params[i]; }
};

// One sample through the curve of a fixed mode: curve, add-back, output gain and ceiling; `excess`
// gets how far the ceiling cut. `i` is the base-rate sample whose coefficients apply.
template <int modeIndex, typename Curve>
float curveSample (float v, float addBack, float outputGain, float ceiling, const Curve& curve, size_t i, float& excess) noexcept
{
    // The add-back joins after the curve and before the output gain. Example: y = 1.2 with a
    // ceiling of 1 gives z = 1 and an excess of 0.2; a y within the ceiling leaves excess at 0.
    const float y = (TransferCurve::apply<modeIndex> (v, curve.at (i)) + addBack) * outputGain;
    const float z = limit (y, ceiling);
    excess = std::abs (y - z);
    return z;
}

// The same while a mode or oversampling switch crossfades: the old path's curve blended towards
// the new one's by the blend's gain.
template <typename Blend>
float blendedSample (float v, float addBack, float outputGain, float ceiling, const Blend& curve, size_t i, float& excess) noexcept
{
    // The old curve is always computed. The new one is computed only when gains is set, and then
    // the clipped outputs and the excesses are blended by gains[i]: 0 keeps the old path and 1
    // gives the new one alone.
    const float y = (TransferCurve::applyCurve (v, curve.fromParams[i], curve.fromMode) + addBack) * outputGain;
    float z = limit (y, ceiling);
    float e = std::abs (y - z);
    if (curve.gains != nullptr)
    {
        const float yTo = (TransferCurve::applyCurve (v, curve.toParams[i], curve.toMode) + addBack) * outputGain;
        const float zTo = limit (yTo, ceiling);
        z += curve.gains[i] * (zTo - z);
        e += curve.gains[i] * (std::abs (yTo - zTo) - e);
    }
    excess = e;
    return z;
}

// The oversampled pass over one channel: `up` in place, controls held per base-rate sample.
template <int modeIndex, int factor, typename Curve>
void shapeOversampled (float* __restrict up,
                       const float* __restrict addBack,
                       const float* __restrict outputGain,
                       const float* __restrict ceiling,
                       float* __restrict excess,
                       const Curve curve,
                       int numSub) noexcept
{
    // k / factor maps each sub-sample to its base-rate sample; with factor 4, k = 9 reads base
    // sample 2. A negative modeIndex selects the blended form.
    for (int k = 0; k < numSub; ++k)
    {
        const auto i = static_cast<size_t> (k / factor);
        if constexpr (modeIndex < 0)
            up[k] = blendedSample (up[k], addBack[k], outputGain[k], ceiling[k], curve, i, excess[k]);
        else
            up[k] = curveSample<modeIndex> (up[k], addBack[k], outputGain[k], ceiling[k], curve, i, excess[k]);
    }
}

// True when the exponent field is all ones, which IEEE 754 single precision uses for both infinity
// and NaN.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// Ors a flag for every sample with no early exit, so the loop body carries no branch.
bool anyNonFinite (const float* data, int numSamples) noexcept
{
    std::uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        found |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}
// Sums with eight independent partial sums, so the compiler can keep them in vector lanes.
float laneSum (const float* data, int numSamples) noexcept
{
    // The lanes are added in a different order than a plain running sum, so the last bits of the
    // result may differ from one. The tail is added first, then the eight lanes.
    float lanes[8] {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (int l = 0; l < 8; ++l)
            lanes[l] += data[i + l];
    float sum = 0.0f;
    for (; i < numSamples; ++i)
        sum += data[i];
    for (float lane : lanes)
        sum += lane;
    return sum;
}

// The lanes start at 0, so the result is never below 0 or below the `peak` passed in. A NaN sample
// never raises the result, because both `lanes[l] < a` and std::max's comparison are false for
// NaN.
float lanePeak (const float* data, int numSamples, float peak) noexcept
{
    float lanes[8] {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (int l = 0; l < 8; ++l)
        {
            const float a = std::abs (data[i + l]);
            lanes[l] = lanes[l] < a ? a : lanes[l];
        }
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (data[i]));
    for (float lane : lanes)
        peak = std::max (peak, lane);
    return peak;
}
} // namespace

ClipperChain::ClipperChain() = default;
ClipperChain::~ClipperChain() = default;

//==============================================================================
const std::array<ClipperChain::SmootherSpec, ClipperChain::numSmoothers> ClipperChain::smootherSpecs = []
{
    // Each entry holds a ramp time in seconds, the mapping from controls to the smoother's target,
    // and the member array that fillControls fills per sample. Shape has no array: fillControls
    // turns it into curve parameters itself. Examples: mix 50 becomes 0.5, shape s becomes 1 +
    // 0.07 * s, and power 0.4 becomes 0 while 0.5 becomes 1, so the 0.02 s ramp fades the bypass
    // in and out.
    std::array<SmootherSpec, numSmoothers> specs {};
    specs[inputGainSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                                 { return decibelsToGain (c[Parameter::input]); },
                                 &ClipperChain::blockInputGain };
    specs[shapeSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                             { return 1.0f + 0.07f * c[Parameter::shape]; },
                             nullptr };
    specs[outputGainSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                                  { return decibelsToGain (c[Parameter::output]); },
                                  &ClipperChain::blockOutputGain };
    specs[masterGainSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                                  { return decibelsToGain (c[Parameter::master]); },
                                  &ClipperChain::blockMasterGain };
    specs[mixSmoother] = { 0.03, [] (const ChainControls& c) noexcept
                           { return 0.01f * c[Parameter::mix]; },
                           &ClipperChain::blockMix };
    specs[edgeSmoother] = { 0.04, [] (const ChainControls& c) noexcept
                            { return 0.01f * c[Parameter::edge]; },
                            &ClipperChain::blockEdge };
    specs[lowProtectSmoother] = { 0.04, [] (const ChainControls& c) noexcept
                                  { return 0.01f * c[Parameter::lowProtect]; },
                                  &ClipperChain::blockLowProtect };
    specs[ceilingSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                               { return decibelsToGain (c[Parameter::ceiling]); },
                               &ClipperChain::blockCeiling };
    specs[powerSmoother] = { 0.02, [] (const ChainControls& c) noexcept
                             { return c[Parameter::power] >= 0.5f ? 1.0f : 0.0f; },
                             &ClipperChain::blockPower };
    return specs;
}();

// Evaluates every spec's mapping. prepare uses the results as starting values and process uses
// them as targets.
std::array<float, ClipperChain::numSmoothers> ClipperChain::mapControls (const ChainControls& controls) noexcept
{
    std::array<float, numSmoothers> targets {};

    for (size_t i = 0; i < targets.size(); ++i)
        targets[i] = smootherSpecs[i].target (controls);

    return targets;
}

// Rounds, then clamps into range, so 2.6 gives 3, -1 gives 0, and anything above the range gives
// the last choice. Index i stands for a factor of 2^i, matching `1 << i` in prepare.
int ClipperChain::oversamplingIndexOf (const ChainControls& controls) noexcept
{
    return std::clamp (static_cast<int> (std::lround (controls[Parameter::oversampling])), 0, numOversamplingChoices - 1);
}

bool ClipperChain::truePeakOf (const ChainControls& controls) noexcept { return controls[Parameter::truePeak] >= 0.5f; }

bool ClipperChain::deltaOf (const ChainControls& controls) noexcept { return controls[Parameter::delta] >= 0.5f; }

// Index 0 holds no oversampler, so it gives null, as does any index out of range.
const HalfBandOversampler* ClipperChain::getOversampler (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numOversamplingChoices) ? oversamplers[static_cast<size_t> (index)].get() : nullptr;
}

// Zero or a negative index has no latency, and an index above the range is clamped to the last
// choice. A fractional latency is rounded, so 12.5 gives 13.
int ClipperChain::latencyForChoice (int oversamplingIndex) const noexcept
{
    if (oversamplingIndex <= 0)
        return 0;

    const auto* oversampler = oversamplers[static_cast<size_t> (std::min (oversamplingIndex, numOversamplingChoices - 1))].get();
    return oversampler != nullptr ? static_cast<int> (std::lround (oversampler->getLatencyInSamples())) : 0;
}

// Adds the true-peak limiter's look-ahead on top of the oversampler's latency.
int ClipperChain::latencyForChoice (int oversamplingIndex, bool truePeak) const noexcept
{
    return latencyForChoice (oversamplingIndex) + (truePeak ? truePeakLatency : 0);
}

//==============================================================================
void ClipperChain::prepare (double newSampleRate, int maximumBlock, int numInputChannels, const ChainControls& controls)
{
    sampleRate = newSampleRate;
    // At least one channel and a block of at least one sample, so buffers and delay lines are
    // never sized to zero.
    numChannels = std::max (numInputChannels, 1);
    maximumBlockSize = std::max (maximumBlock, 1);

    // Choice 0 is the base-rate path, with no oversampler; choice i gets i half-band stages.
    oversamplers[0].reset();
    for (size_t i = 1; i < oversamplers.size(); ++i)
    {
        // JUCE's equiripple half-band stages at maximum quality with integer latency, computed by
        // our own polyphase kernels.
        oversamplers[i] = std::make_unique<HalfBandOversampler>();
        oversamplers[i]->prepare (numChannels, static_cast<int> (i), maximumBlockSize);
    }

    // Every work buffer is sized to the prepared block. process cuts longer host blocks into
    // slices of that size, so no slice ever goes past these buffers.
    for (auto* buffer : { &bandU, &bandLo, &bandHi, &shapedBuffer, &addBackBuffer, &wetBuffer, &alignedDryBuffer, &fadeWetBuffer, &fadeBuffer, &linearBuffer, &lateLinearBuffer, &fadeLinearBuffer, &fadeLateLinearBuffer, &fadeWithoutDeltaBuffer })
    {
        buffer->setSize (numChannels, maximumBlockSize);
        buffer->clear();
    }

    const auto blockEntries = static_cast<size_t> (maximumBlockSize);
    blockCurveParams.assign (blockEntries, CurveParams {});
    blockPreviousCurveParams.assign (blockEntries, CurveParams {});
    // The per-sample control arrays work at the base rate, one entry per sample of a slice.
    for (auto* array : { &blockOutputGain, &blockMasterGain, &blockMix, &blockCeiling, &blockPower, &blockInputGain, &blockEdge, &blockLowProtect, &blockFadeGain, &blockDelta, &blockSlope })
        array->assign (blockEntries, 0.0f);
    // The sub-sample arrays need room for the largest factor, 8, times the block.
    for (auto* array : { &subOutputGain, &subCeiling, &subExcess })
        array->assign (blockEntries * 8, 0.0f);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        samplePeakLimiters[i].prepare (sampleRate);
        truePeakLimiters[i].prepare (sampleRate, maximumBlockSize);

        // The held add-back repeats each base-rate sample `factor` times, which itself delays it
        // by (factor - 1) / 2 highest-rate samples.
        const auto* oversampler = oversamplers[i].get();
        const int factor = 1 << i;
        // Example: an up-sampling latency of 20 high-rate samples with factor 4 gives 20 - 3 / 2 =
        // 20 - 1 = 19. With factor 2, (2 - 1) / 2 is 0 in integer division, and a negative result
        // is clamped to 0.
        addBackDelay[i] = oversampler != nullptr ? std::max (0, oversampler->getUpLatencyInHighRateSamples() - (factor - 1) / 2) : 0;
        // Each history holds exactly addBackDelay samples, which renderOversampled copies in front
        // of the held add-back and refills from its end.
        for (auto& history : addBackHistory[i])
            history.assign (static_cast<size_t> (addBackDelay[i]), 0.0f);
    }
    // Limiter 0's look-ahead becomes the true-peak latency used for every path and for the linear
    // reference's late copy.
    truePeakLatency = truePeakLimiters[0].getLatency();
    linearReference.prepare (numChannels, maximumBlockSize, truePeakLatency);

    const int longestAddBackDelay = *std::max_element (addBackDelay.begin(), addBackDelay.end());
    // Room for the longest history plus a full slice at factor 8.
    subAddBack.assign (blockEntries * 8 + static_cast<size_t> (longestAddBackDelay), 0.0f);

    int largestLatency = 0;
    for (const auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            largestLatency = std::max (largestLatency, static_cast<int> (std::ceil (oversampler->getLatencyInSamples())));

    // The ring must hold a slice plus the longest read-back distance: the largest oversampler
    // latency plus the true-peak look-ahead, with 8 samples spare. Example: block 512, latency 30
    // and look-ahead 64 give 614, unless minimumDelayLineLength is larger.
    delayLength = std::max (maximumBlockSize + largestLatency + truePeakLatency + 8, minimumDelayLineLength);
    dryDelay.setSize (numChannels, delayLength);

    // The starting path is taken at once, with no crossfade; resetSignalState below then sets
    // previousPath to match it.
    activePath = { oversamplingIndexOf (controls), TransferCurve::clampMode (static_cast<int> (std::lround (controls[Parameter::mode]))), truePeakOf (controls) };
    currentLatency = latencyForPath (activePath);
    // Never below one sample, so the fade-gain division by fadeLength is always defined.
    fadeLength = std::max (1, static_cast<int> (std::floor (sampleRate * switchFadeSeconds)));

    // The DC high-pass is designed and run in double; the band filters keep the float design.
    const auto dc = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 18.0);
    // The low band is a 150 Hz low-pass and the high band a 2200 Hz high-pass; splitBands feeds
    // both from the DC-filtered signal.
    const auto low = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 150.0f);
    const auto high = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 2200.0f);

    // Coefficients go to all maxChannels filters, not just numChannels, so every channel index
    // splitBands can receive has a designed filter.
    for (size_t ch = 0; ch < maxChannels; ++ch)
    {
        dcHighPass[ch].setCoefficients (dc->getRawCoefficients());
        lowBand[ch].setCoefficients (low->getRawCoefficients());
        highBand[ch].setCoefficients (high->getRawCoefficients());
    }

    resetSignalState();

    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        // Smoothers start at their targets, so the first block does not ramp from a stale value.
        smoothers[i].reset (sampleRate, smootherSpecs[i].rampSeconds);
        smoothers[i].setCurrentAndTargetValue (targets[i]);
    }

    // Prepared with the delta on, it is heard at once: every filter starts from silence, the
    // linear reference's as well.
    deltaRequested = deltaOf (controls);
    deltaRunning = deltaRequested;
    deltaWait = 0;
    // The delta ramps in and out with the same time as the power switch.
    deltaSmoother.reset (sampleRate, smootherSpecs[powerSmoother].rampSeconds);
    deltaSmoother.setCurrentAndTargetValue (deltaRequested ? 1.0f : 0.0f);

    // The -1 sentinels invalidate both curve caches, so the next curveParamsFor and fillControls
    // calls compute fresh parameters.
    cachedShape = cachedPreviousShape = -1.0f;
    cachedMode = cachedPreviousMode = -1;
}

void ClipperChain::reset() noexcept
{
    // Does nothing before the first prepare, when no buffers exist.
    if (maximumBlockSize <= 0)
        return;

    resetSignalState();
    linearReference.resetAll();

    // Pending ramps jump straight to their targets.
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());

    // The delta as requested, at once: its reference starts from silence like everything else.
    deltaRunning = deltaRequested;
    deltaWait = 0;
    deltaSmoother.setCurrentAndTargetValue (deltaRequested ? 1.0f : 0.0f);
}

// Clears filters, every path and the dry ring, and ends any crossfade. Smoother values and the
// path choice stay as they are, so the next slice plays the active path at once.
void ClipperChain::resetSignalState() noexcept
{
    for (auto& filter : dcHighPass)
        filter.reset();
    for (auto* bank : { &lowBand, &highBand })
        for (auto& filter : *bank)
            filter.reset();

    for (int i = 0; i < numOversamplingChoices; ++i)
        resetPath (i);

    dryDelay.clear();
    writePosition = 0;

    previousPath = activePath;
    fading = false;
    fadePosition = 0;
}

// Index 0 has no oversampler, and its histories are empty because its add-back delay is 0, so
// resetting it touches only its limiters and reference.
void ClipperChain::resetPath (int oversamplingIndex) noexcept
{
    const auto i = static_cast<size_t> (oversamplingIndex);
    if (oversamplers[i] != nullptr)
        oversamplers[i]->reset();

    for (auto& history : addBackHistory[i])
        std::fill (history.begin(), history.end(), 0.0f);

    samplePeakLimiters[i].reset();
    truePeakLimiters[i].reset();
    linearReference.reset (oversamplingIndex);
}

// Holds one entry keyed by the exact shape and mode. The returned reference points at the cache
// itself, so callers copy it (fillControls assigns it into the block array) before the next call
// can overwrite it.
const CurveParams& ClipperChain::curveParamsFor (float shape, int modeIndex) noexcept
{
    if (shape != cachedShape || modeIndex != cachedMode)
    {
        cachedCurveParams = TransferCurve::computeCurveParams (shape, modeIndex);
        cachedShape = shape;
        cachedMode = modeIndex;
    }

    return cachedCurveParams;
}

// Scans each channel without branches first and rewrites only channels that contain a non-finite
// sample, replacing those samples with 0. Returns whether anything was replaced.
bool ClipperChain::mendNonFinite (float* const* channels, int numActive, int numSamples) noexcept
{
    bool mended = false;

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* data = channels[ch];
        if (! anyNonFinite (data, numSamples))
            continue;

        mended = true;
        for (int i = 0; i < numSamples; ++i)
            if (isNonFinite (data[i]))
                data[i] = 0.0f;
    }

    return mended;
}

//==============================================================================
ClipperChain::BlockReport ClipperChain::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ChainControls& controls, float* const* withoutDelta) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    BlockReport report;

    const int numSamples = buffer.getNumSamples();
    // An empty buffer or an unprepared chain returns the default report, with `processed` left
    // false.
    if (numSamples <= 0 || maximumBlockSize <= 0)
        return report;

    const int numInputs = std::max (numInputChannels, 0);
    // Channels beyond the input count are silenced; with a mono input in a stereo buffer, channel
    // 1 becomes zeros.
    for (int ch = numInputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const int numActive = std::min ({ numInputs, buffer.getNumChannels(), numChannels, maxChannels });

    // Targets and the requested path are taken once per call and shared by every slice.
    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setTargetValue (targets[i]);

    deltaRequested = deltaOf (controls);

    PathChoice requested { oversamplingIndexOf (controls), TransferCurve::clampMode (static_cast<int> (std::lround (controls[Parameter::mode]))), truePeakOf (controls) };
    // A choice with no prepared oversampler falls back to the base-rate path.
    if (oversamplers[static_cast<size_t> (requested.oversampling)] == nullptr)
        requested.oversampling = 0;

    report.measurements.numInputChannels = numActive;
    float* const* channels = buffer.getArrayOfWritePointers();
    float* slice[maxChannels] {};
    float* sliceWithoutDelta[maxChannels] {};

    // A host may send more than it prepared for; slices of the prepared size give exactly what
    // blocks of that size would have given.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        // Example: 1200 samples with a prepared size of 512 run as slices of 512, 512 and 176.
        const int n = std::min (maximumBlockSize, numSamples - start);
        for (int ch = 0; ch < numActive; ++ch)
        {
            slice[ch] = channels[ch] + start;
            if (withoutDelta != nullptr)
                sliceWithoutDelta[ch] = withoutDelta[ch] + start;
        }
        processSlice (slice, withoutDelta != nullptr ? sliceWithoutDelta : nullptr, numActive, n, requested, report);
    }

    report.processed = true;
    return report;
}

void ClipperChain::startSwitch (PathChoice requested, BlockReport& report) noexcept
{
    // The crossfade reverses from its current level. With fadeLength 1000, no delay and
    // fadePosition 300, done is 300 and the new position is 700, so the path that had 0.3 of the
    // mix now has 0.7 as the new previous one, and nothing jumps. Inside a fade delay, done is 0,
    // so the position jumps to the end and the original path is back in full.
    if (fading && requested == previousPath)
    {
        // Back to where the running crossfade came from: it turns round where it is.
        const int done = std::clamp (fadePosition - fadeDelay, 0, fadeLength);
        std::swap (previousPath, activePath);
        fadeDelay = 0;
        fadePosition = fadeLength - done;
    }
    else
    {
        // An oversampler already rendering, as the active path or the fading one, holds current
        // state and must not be reset.
        const bool inUse = requested.oversampling == activePath.oversampling || (fading && requested.oversampling == previousPath.oversampling);

        // A third path while a crossfade runs: the new one fades in from whichever of the two is
        // louder now (a step only for switches less than a crossfade apart).
        if (! fading || fadePosition - fadeDelay >= fadeLength / 2)
            previousPath = activePath;

        const auto sameLimiter = [&requested] (const PathChoice& p)
        { return p.oversampling == requested.oversampling && p.truePeak == requested.truePeak; };
        const bool limiterInUse = sameLimiter (activePath) || (fading && sameLimiter (previousPath));

        activePath = requested;
        fading = true;
        fadePosition = 0;
        fadeDelay = 0;

        const auto index = static_cast<size_t> (requested.oversampling);
        // Choice 0 keeps no oversampler state, so only an unused oversampled path starts afresh.
        if (! inUse && requested.oversampling > 0)
        {
            // Whatever this path held from its last use is stale; it fills with the present
            // signal before the crossfade lets it be heard.
            resetPath (requested.oversampling);
            // The gain stays at 0 for twice the path's latency while its freshly cleared filters
            // fill.
            fadeDelay = 2 * latencyForPath (requested);
        }
        else if (! limiterInUse)
        {
            // The same oversampler with the other limiter: only the limiter starts afresh, and a
            // true-peak limiter first fills its look-ahead.
            samplePeakLimiters[index].reset();
            truePeakLimiters[index].reset();
            fadeDelay = requested.truePeak ? truePeakLatency : 0;
        }
    }

    // The host learns of a latency change through the report flag.
    const int latency = latencyForPath (activePath);
    if (latency != currentLatency)
    {
        currentLatency = latency;
        report.latencyChanged = true;
    }
}

void ClipperChain::updateDelta (int numSamples) noexcept
{
    // On a new request the reference is cleared and the delta waits twice the longer latency of
    // the two paths, starting from an amount of 0.
    if (deltaRequested && ! deltaRunning)
    {
        // The linear reference was idle: it starts from silence and fills (its down-sampling
        // filters, the true-peak delay) before the delta fades in.
        deltaRunning = true;
        linearReference.resetAll();
        deltaWait = 2 * std::max (latencyForPath (activePath), latencyForPath (previousPath));
        deltaSmoother.setCurrentAndTargetValue (0.0f);
    }

    if (! deltaRunning)
        return;

    // The wait is checked before it shrinks. Example: a wait of 200 with 128-sample slices keeps
    // the target at 0 for two slices (200 to 72, then 72 to 0), and the third slice ramps to 1.
    deltaSmoother.setTargetValue (deltaRequested && deltaWait <= 0 ? 1.0f : 0.0f);
    deltaWait = std::max (0, deltaWait - numSamples);

    // The per-sample delta amount that finishPath multiplies the reference by.
    float* amount = blockDelta.data();
    if (! deltaSmoother.isSmoothing())
        std::fill (amount, amount + numSamples, deltaSmoother.getTargetValue());
    else
        for (int j = 0; j < numSamples; ++j)
            amount[j] = deltaSmoother.getNextValue();
}

void ClipperChain::processSlice (float* const* channels, float* const* withoutDelta, int numActive, int numSamples, PathChoice requested, BlockReport& report) noexcept
{
    // A host may hand over NaN or infinity; as silence it cannot poison the filter, oversampler
    // or delay-line memory that later blocks depend on.
    const bool inputMended = mendNonFinite (channels, numActive, numSamples);

    if (requested != activePath)
        startSwitch (requested, report);

    // True only when not fading and shape is settled; then only entry 0 of blockCurveParams is
    // valid.
    const bool curveConstant = fillControls (numSamples, activePath.mode, previousPath.mode, fading);

    if (fading)
        for (int j = 0; j < numSamples; ++j)
            blockFadeGain[static_cast<size_t> (j)] = juce::jlimit (0.0f, 1.0f, static_cast<float> (fadePosition + j + 1 - fadeDelay) / static_cast<float> (fadeLength));

    updateDelta (numSamples);

    BlockMeasurements m;
    bool finite = true;
    for (int ch = 0; ch < numActive; ++ch)
        m.inputPeak[ch] = splitBands (ch, channels[ch], numSamples, finite);

    // The dry ring is written before rendering and writePosition moves only at the end of the
    // slice, so a latency of 0 reads back this slice's own samples.
    writeDryDelay (channels, numActive, numSamples);

    float clipExcess = 0.0f;
    float* wet[maxChannels] {};
    float* aside[maxChannels] {};
    float* asideWet[maxChannels] {};
    float* linear[maxChannels] {};
    float* lateLinear[maxChannels] {};
    float* asideLinear[maxChannels] {};
    float* asideLateLinear[maxChannels] {};
    float* asideWithoutDelta[maxChannels] {};
    // Scratch channels for the active and the fading path's wet, output, linear and without-delta
    // signals.
    for (int ch = 0; ch < numActive; ++ch)
    {
        asideWithoutDelta[ch] = fadeWithoutDeltaBuffer.getWritePointer (ch);
        wet[ch] = wetBuffer.getWritePointer (ch);
        aside[ch] = fadeBuffer.getWritePointer (ch);
        asideWet[ch] = fadeWetBuffer.getWritePointer (ch);
        linear[ch] = linearBuffer.getWritePointer (ch);
        lateLinear[ch] = lateLinearBuffer.getWritePointer (ch);
        asideLinear[ch] = fadeLinearBuffer.getWritePointer (ch);
        asideLateLinear[ch] = fadeLateLinearBuffer.getWritePointer (ch);
    }

    // The linear reference runs only while the delta is on or fading.
    const bool deltaInSlice = deltaRunning;
    float* const* activeWithoutDelta = deltaInSlice ? withoutDelta : nullptr;
    float* const* oldWithoutDelta = deltaInSlice && withoutDelta != nullptr ? asideWithoutDelta : nullptr;
    // A null `now` switches off both the reference in renderWet and the delta subtraction in
    // finishPath.
    const LinearSignal activeLinear { deltaRunning ? linear : nullptr, lateLinear, activeWithoutDelta };
    const LinearSignal asideLinearSignal { deltaRunning ? asideLinear : nullptr, asideLateLinear, oldWithoutDelta };

    if (! fading)
    {
        // The only path that works in place. It has no oversampling, limiter, delta or fade, so
        // its latency is 0 and each input sample is its own dry sample.
        if (activePath.oversampling == 0 && ! activePath.truePeak && ! deltaRunning)
        {
            switch (activePath.mode)
            {
                case TransferCurve::soft:
                    renderDirect<TransferCurve::soft> (channels, numActive, numSamples, curveConstant, clipExcess);
                    break;
                case TransferCurve::hard:
                    renderDirect<TransferCurve::hard> (channels, numActive, numSamples, curveConstant, clipExcess);
                    break;
                default:
                    renderDirect<TransferCurve::punch> (channels, numActive, numSamples, curveConstant, clipExcess);
                    break;
            }
        }
        else
        {
            renderWet (activePath.oversampling, wet, numActive, numSamples, curveConstant, activePath.mode, nullptr, clipExcess, finite, activeLinear);
            finishPath (activePath, wet, channels, numActive, numSamples, activeLinear);
        }
    }
    else
    {
        // Null target curves and gains make each of these a single, unblended curve for its own
        // path.
        const CurveBlend previous { previousPath.mode, blockPreviousCurveParams.data(), previousPath.mode, nullptr, nullptr };
        const CurveBlend active { activePath.mode, blockCurveParams.data(), activePath.mode, nullptr, nullptr };
        bool crossfadeOutputs = true;
        float previousExcess = 0.0f, activeExcess = 0.0f;

        if (previousPath.oversampling == activePath.oversampling)
        {
            // One oversampler: a change of mode crossfades the curves inside the path; a change of
            // limiter runs both limiters on copies of the one wet signal.
            const CurveBlend blend { previousPath.mode, blockPreviousCurveParams.data(), activePath.mode, blockCurveParams.data(), blockFadeGain.data() };
            // A negative mode selects the blended template. curveConstant is false because
            // fillControls fills per-sample parameters throughout a fade.
            renderWet (activePath.oversampling, wet, numActive, numSamples, false, -1, previousPath.mode != activePath.mode ? &blend : &active, activeExcess, finite, activeLinear);
            // One render produced the wet signal for both paths, so both share its excess.
            previousExcess = activeExcess;

            // When only the mode changes, the curve blend already fades, and the outputs need no
            // second crossfade.
            crossfadeOutputs = previousPath.truePeak != activePath.truePeak;
            if (crossfadeOutputs)
                for (int ch = 0; ch < numActive; ++ch)
                    std::copy_n (wet[ch], numSamples, asideWet[ch]);
        }
        else
        {
            // Two oversamplers: each path renders its own wet signal.
            renderWet (previousPath.oversampling, asideWet, numActive, numSamples, false, -1, &previous, previousExcess, finite, asideLinearSignal);
            renderWet (activePath.oversampling, wet, numActive, numSamples, false, -1, &active, activeExcess, finite, activeLinear);
        }

        const bool sharedOversampler = previousPath.oversampling == activePath.oversampling;
        const LinearSignal sharedLinear { activeLinear.now, activeLinear.late, oldWithoutDelta };
        // With a shared oversampler, only the active render produced a linear reference, so the
        // old path borrows it, along with its own without-delta scratch.
        if (crossfadeOutputs)
            finishPath (previousPath, asideWet, aside, numActive, numSamples, sharedOversampler ? sharedLinear : asideLinearSignal);
        finishPath (activePath, wet, channels, numActive, numSamples, activeLinear);

        if (crossfadeOutputs)
        {
            const float* gain = blockFadeGain.data();
            // The mean fade gain blends the two paths' clip excesses for the meter.
            float meanGain = 0.0f;
            for (int j = 0; j < numSamples; ++j)
                meanGain += gain[j];
            meanGain /= static_cast<float> (numSamples);

            for (int ch = 0; ch < numActive; ++ch)
            {
                float* out = channels[ch];
                const float* old = aside[ch];
                for (int j = 0; j < numSamples; ++j)
                    out[j] = old[j] + gain[j] * (out[j] - old[j]);

                if (oldWithoutDelta != nullptr)
                {
                    float* full = withoutDelta[ch];
                    const float* oldFull = oldWithoutDelta[ch];
                    for (int j = 0; j < numSamples; ++j)
                        full[j] = oldFull[j] + gain[j] * (full[j] - oldFull[j]);
                }
            }

            clipExcess = previousExcess + meanGain * (activeExcess - previousExcess);
        }
        else
        {
            clipExcess = activeExcess;
        }
    }

    // Advanced only after every dry read of the slice.
    writePosition = (writePosition + numSamples) % delayLength;

    report.deltaRunning = report.deltaRunning || deltaInSlice;

    // The reference stops only once the delta is off, its ramp has finished and its amount is
    // exactly 0.
    if (deltaRunning && ! deltaRequested && ! deltaSmoother.isSmoothing() && deltaSmoother.getCurrentValue() == 0.0f)
        deltaRunning = false;

    if (fading)
    {
        fadePosition += numSamples;
        // The fade ends after its delay plus its length, and the previous path becomes the active
        // one again.
        if (fadePosition >= fadeDelay + fadeLength)
        {
            fading = false;
            previousPath = activePath;
        }
    }

    // Finite input can still overflow inside the chain (extreme levels times extreme gains).
    // Whatever the cause, no non-finite value may stay in the signal memory or reach the host:
    // the whole signal state starts again from silence.
    const bool outputMended = mendNonFinite (channels, numActive, numSamples);
    // `finite` also catches overflow that filters or oversampler inputs reported, even when the
    // output itself came out finite.
    if (outputMended || ! finite)
        resetSignalState();

    if (withoutDelta != nullptr)
    {
        // Without a delta, the without-delta output is simply the output.
        if (! deltaInSlice)
            for (int ch = 0; ch < numActive; ++ch)
                std::copy_n (channels[ch], numSamples, withoutDelta[ch]);
        else if (mendNonFinite (withoutDelta, numActive, numSamples))
            resetSignalState();
    }

    for (int ch = 0; ch < numActive; ++ch)
        m.outputPeak[ch] = lanePeak (channels[ch], numSamples, 0.0f);
    m.clipExcess = clipExcess;

    // Meters get usable numbers after a mend: a non-finite input peak reads 1, and a non-finite
    // excess becomes samples times channels, so 512 stereo samples give 1024.
    if (inputMended || outputMended || ! finite)
    {
        for (auto& peak : m.inputPeak)
            peak = std::isfinite (peak) ? peak : 1.0f;
        if (! std::isfinite (m.clipExcess))
            m.clipExcess = static_cast<float> (numSamples * std::max (numActive, 1));
    }

    auto& total = report.measurements;
    // Peaks take the maximum over slices, while the excess and the sample count add up.
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        total.inputPeak[ch] = std::max (total.inputPeak[ch], m.inputPeak[ch]);
        total.outputPeak[ch] = std::max (total.outputPeak[ch], m.outputPeak[ch]);
    }
    total.clipExcess += m.clipExcess;
    total.numSamples += numSamples;
}

//==============================================================================
namespace
{
// Direct path after the filters, in place on x. Kept out of line: inlined into renderDirect, the
// loop loses its vectorisation with a fixed curve (the chain's rows in the benchmark).
template <int modeIndex, typename Curve>
[[gnu::noinline]] void shapeDirect (float* __restrict x,
                                    const float* __restrict u,
                                    const float* __restrict lo,
                                    const float* __restrict hi,
                                    const float* __restrict edge,
                                    const float* __restrict lowProtect,
                                    const float* __restrict outputGain,
                                    const float* __restrict ceiling,
                                    const float* __restrict mix,
                                    const float* __restrict masterGain,
                                    const float* __restrict power,
                                    float* __restrict excess,
                                    const Curve curve,
                                    int numSamples) noexcept
{
    // x[j] is read as the dry sample before it is overwritten with the mix.
    for (int j = 0; j < numSamples; ++j)
    {
        const float v = shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]);
        const float z = curveSample<modeIndex> (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, static_cast<size_t> (j), excess[j]);
        x[j] = mixWithDry (z, x[j], mix[j], masterGain[j], power[j]);
    }
}

// The direct path's wet signal alone, for the limiter that runs before the mix.
template <int modeIndex, typename Curve>
void shapeDirectWet (float* __restrict wet,
                     const float* __restrict u,
                     const float* __restrict lo,
                     const float* __restrict hi,
                     const float* __restrict edge,
                     const float* __restrict lowProtect,
                     const float* __restrict outputGain,
                     const float* __restrict ceiling,
                     float* __restrict excess,
                     const Curve curve,
                     int numSamples) noexcept
{
    // Writes only the clipped wet signal, so a limiter can run and a delayed dry signal can be
    // mixed in later.
    for (int j = 0; j < numSamples; ++j)
    {
        const float v = shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]);
        const auto i = static_cast<size_t> (j);
        if constexpr (modeIndex < 0)
            wet[j] = blendedSample (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, i, excess[j]);
        else
            wet[j] = curveSample<modeIndex> (v, lowAddBack (lowProtect[j], lo[j]), outputGain[j], ceiling[j], curve, i, excess[j]);
    }
}

// The direct path's wet signal with the curve replaced by its small-signal gain and no ceiling:
// what the delta subtracts.
void linearDirect (float* __restrict linear,
                   const float* __restrict u,
                   const float* __restrict lo,
                   const float* __restrict hi,
                   const float* __restrict edge,
                   const float* __restrict lowProtect,
                   const float* __restrict outputGain,
                   const float* __restrict slope,
                   int numSamples) noexcept
{
    // Example: slope 1.07, v = 0.5, no add-back and a gain of 1 give 0.535.
    for (int j = 0; j < numSamples; ++j)
        linear[j] = (slope[j] * shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]) + lowAddBack (lowProtect[j], lo[j])) * outputGain[j];
}
} // namespace

bool ClipperChain::fillControls (int numSamples, int modeIndex, int previousModeIndex, bool fadingNow) noexcept
{
    // The smoothers are independent, so each can fill its own array in turn; a settled one gives
    // its target for every sample.
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        // Shape has no array of its own and is handled after this loop.
        if (smootherSpecs[i].values == nullptr)
            continue;

        auto& smoother = smoothers[i];
        float* destination = (this->*smootherSpecs[i].values).data();

        // A settled smoother copies its target into every sample without stepping.
        if (! smoother.isSmoothing())
            std::fill (destination, destination + numSamples, smoother.getTargetValue());
        else
            for (int j = 0; j < numSamples; ++j)
                destination[j] = smoother.getNextValue();
    }

    auto& shape = smoothers[shapeSmoother];
    // Outside a fade, a settled shape fills only entry 0 and returns true so that callers use
    // FixedCurve.
    if (! fadingNow)
    {
        if (! shape.isSmoothing())
        {
            blockCurveParams[0] = curveParamsFor (shape.getTargetValue(), modeIndex);
            return true;
        }

        for (int j = 0; j < numSamples; ++j)
            blockCurveParams[static_cast<size_t> (j)] = curveParamsFor (shape.getNextValue(), modeIndex);
        return false;
    }

    // During a fade both modes get per-sample parameters. The previous mode has its own cache, so
    // alternating the two modes does not recompute on every sample.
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

float ClipperChain::splitBands (int channel, const float* input, int numSamples, bool& finite) noexcept
{
    float* u = bandU.getWritePointer (channel);
    float* lo = bandLo.getWritePointer (channel);
    float* hi = bandHi.getWritePointer (channel);

    const float* gain = blockInputGain.data();
    // Input gain per sample. The peak is measured after the gain and before the DC filter.
    for (int j = 0; j < numSamples; ++j)
        u[j] = input[j] * gain[j];

    const float peak = lanePeak (u, numSamples, 0.0f);

    // Whole blocks per filter keep the recursion state in registers.
    const auto c = static_cast<size_t> (channel);
    // Each process call comes before `&& ok`, so a failed filter never skips a later one and every
    // filter runs on each slice.
    bool ok = dcHighPass[c].process (u, u, numSamples);
    ok = lowBand[c].process (u, lo, numSamples) && ok;
    ok = highBand[c].process (u, hi, numSamples) && ok;
    finite = finite && ok;
    return peak;
}

void ClipperChain::writeDryDelay (const float* const* channels, int numActive, int numSamples) noexcept
{
    // Example: delayLength 1000, writePosition 900 and 256 samples write 100 samples at 900..999
    // and 156 at 0..155. A slice never exceeds delayLength, because prepare sizes the ring above
    // the block.
    const int first = std::min (numSamples, delayLength - writePosition);
    for (int ch = 0; ch < numActive; ++ch)
    {
        float* delay = dryDelay.getWritePointer (ch);
        std::copy (channels[ch], channels[ch] + first, delay + writePosition);
        std::copy (channels[ch] + first, channels[ch] + numSamples, delay);
    }
}

void ClipperChain::readDryDelay (int numActive, int numSamples, int latency) noexcept
{
    // Example: writePosition 100, latency 150 and delayLength 1000 give readAt 950, so 50 samples
    // come from 950..999 and the remaining 206 from the start.
    int readAt = writePosition - latency;
    if (readAt < 0)
        readAt += delayLength;
    const int first = std::min (numSamples, delayLength - readAt);

    for (int ch = 0; ch < numActive; ++ch)
    {
        const float* delay = dryDelay.getReadPointer (ch);
        float* dry = alignedDryBuffer.getWritePointer (ch);
        std::copy (delay + readAt, delay + readAt + first, dry);
        std::copy (delay, delay + (numSamples - first), dry + first);
    }
}

template <int modeIndex>
void ClipperChain::renderDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, float& clipExcess) noexcept
{
    const float* __restrict edge = blockEdge.data();
    const float* __restrict lowProtect = blockLowProtect.data();
    const float* __restrict outputGain = blockOutputGain.data();
    const float* __restrict ceiling = blockCeiling.data();
    const float* __restrict mix = blockMix.data();
    const float* __restrict masterGain = blockMasterGain.data();
    const float* __restrict power = blockPower.data();
    float* __restrict excess = subExcess.data();

    // One excess scratch serves every channel and is summed before the next channel overwrites it.
    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict x = channels[ch];
        const float* __restrict u = bandU.getReadPointer (ch);
        const float* __restrict lo = bandLo.getReadPointer (ch);
        const float* __restrict hi = bandHi.getReadPointer (ch);

        if (curveConstant)
            shapeDirect<modeIndex> (x, u, lo, hi, edge, lowProtect, outputGain, ceiling, mix, masterGain, power, excess, FixedCurve { blockCurveParams[0] }, numSamples);
        else
            shapeDirect<modeIndex> (x, u, lo, hi, edge, lowProtect, outputGain, ceiling, mix, masterGain, power, excess, CurvePerSample { blockCurveParams.data() }, numSamples);

        clipExcess += laneSum (excess, numSamples);
    }
}

template <int modeIndex>
void ClipperChain::renderDirectWet (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, float* const* linear) noexcept
{
    const float* edge = blockEdge.data();
    const float* lowProtect = blockLowProtect.data();
    const float* outputGain = blockOutputGain.data();
    const float* ceiling = blockCeiling.data();
    float* excess = subExcess.data();

    for (int ch = 0; ch < numActive; ++ch)
    {
        const float* u = bandU.getReadPointer (ch);
        const float* lo = bandLo.getReadPointer (ch);
        const float* hi = bandHi.getReadPointer (ch);

        // A blend is passed straight through; a fixed mode picks FixedCurve or CurvePerSample from
        // curveConstant.
        if constexpr (modeIndex < 0)
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, curve, numSamples);
        else if (curveConstant)
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, FixedCurve { blockCurveParams[0] }, numSamples);
        else
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, CurvePerSample { blockCurveParams.data() }, numSamples);

        // The reference for this channel comes from the same band signals, computed right beside
        // the wet signal.
        if (linear != nullptr)
            linearDirect (linear[ch], u, lo, hi, edge, lowProtect, outputGain, blockSlope.data(), numSamples);

        clipExcess += laneSum (excess, numSamples);
    }
}

void ClipperChain::renderWet (int oversamplingIndex, float* const* wet, int numActive, int numSamples, bool curveConstant, int modeIndex, const CurveBlend* curve, float& clipExcess, bool& finite, const LinearSignal& linearSignal) noexcept
{
    // Without a blend, a single curve over blockCurveParams serves, and a negative mode below
    // sends a given blend to the template for blends.
    const CurveBlend single { modeIndex, blockCurveParams.data(), modeIndex, nullptr, nullptr };
    const auto& blend = curve != nullptr ? *curve : single;
    const int mode = curve != nullptr ? -1 : modeIndex;
    float* const* linear = linearSignal.now;

    if (linear != nullptr)
    {
        // The curve's small-signal gain for each base-rate sample, blended like the curves.
        for (int j = 0; j < numSamples; ++j)
        {
            // Index 0 holds the only valid entry when the curve is constant.
            const auto i = curveConstant ? size_t { 0 } : static_cast<size_t> (j);
            float slope = blend.fromParams[i].slope;
            if (blend.gains != nullptr)
                slope += blend.gains[j] * (blend.toParams[j].slope - slope);
            blockSlope[static_cast<size_t> (j)] = slope;
        }
    }

    if (oversamplingIndex == 0)
    {
        switch (mode)
        {
            case TransferCurve::soft:
                renderDirectWet<TransferCurve::soft> (wet, numActive, numSamples, curveConstant, blend, clipExcess, linear);
                break;
            case TransferCurve::hard:
                renderDirectWet<TransferCurve::hard> (wet, numActive, numSamples, curveConstant, blend, clipExcess, linear);
                break;
            case TransferCurve::punch:
                renderDirectWet<TransferCurve::punch> (wet, numActive, numSamples, curveConstant, blend, clipExcess, linear);
                break;
            default:
                renderDirectWet<-1> (wet, numActive, numSamples, false, blend, clipExcess, linear);
                break;
        }

        // Passes the base-rate reference through linearReference, which also fills the `late`
        // buffer that finishPath subtracts on a true-peak path.
        if (linear != nullptr)
            linearReference.delay (0, linear, linearSignal.late, numActive, numSamples);
        return;
    }

    // Choices 1, 2 and 3 give factors 2, 4 and 8.
    const int factor = 1 << oversamplingIndex;
    switch (mode)
    {
        case TransferCurve::soft:
            runOversampled<TransferCurve::soft> (factor, wet, numActive, numSamples, curveConstant, blend, clipExcess, finite, linear);
            break;
        case TransferCurve::hard:
            runOversampled<TransferCurve::hard> (factor, wet, numActive, numSamples, curveConstant, blend, clipExcess, finite, linear);
            break;
        case TransferCurve::punch:
            runOversampled<TransferCurve::punch> (factor, wet, numActive, numSamples, curveConstant, blend, clipExcess, finite, linear);
            break;
        default:
            runOversampled<-1> (factor, wet, numActive, numSamples, false, blend, clipExcess, finite, linear);
            break;
    }

    if (linear != nullptr)
        linearReference.delay (oversamplingIndex, linear, linearSignal.late, numActive, numSamples);
}

void ClipperChain::finishPath (PathChoice path, float* const* wet, float* const* out, int numActive, int numSamples, const LinearSignal& linear) noexcept
{
    const auto index = static_cast<size_t> (path.oversampling);
    const float* ceiling = blockCeiling.data();

    // The true-peak limiter runs on any path with true peak set. The sample-peak limiter runs only
    // when oversampled; at the base rate the curve's ceiling stands alone.
    if (path.truePeak)
        truePeakLimiters[index].process (wet, numActive, numSamples, ceiling);
    else if (path.oversampling > 0)
        samplePeakLimiters[index].process (wet, numActive, numSamples, ceiling);

    // The dry read is delayed by this path's latency so that it lines up with its wet signal.
    readDryDelay (numActive, numSamples, latencyForPath (path));

    const float* mix = blockMix.data();
    const float* masterGain = blockMasterGain.data();
    const float* power = blockPower.data();

    // The without-delta output is mixed before the reference is subtracted from the wet signal.
    if (linear.now != nullptr && linear.withoutDelta != nullptr)
    {
        for (int ch = 0; ch < numActive; ++ch)
        {
            float* __restrict result = linear.withoutDelta[ch];
            const float* __restrict w = wet[ch];
            const float* __restrict d = alignedDryBuffer.getReadPointer (ch);

            for (int j = 0; j < numSamples; ++j)
                result[j] = mixWithDry (w[j], d[j], mix[j], masterGain[j], power[j]);
        }
    }

    if (linear.now != nullptr)
    {
        // The delta: what the curve and the ceiling changed, faded in and out by its own ramp.
        const float* const* reference = path.truePeak ? linear.late : linear.now;
        const float* amount = blockDelta.data();
        for (int ch = 0; ch < numActive; ++ch)
        {
            float* __restrict w = wet[ch];
            const float* __restrict r = reference[ch];
            for (int j = 0; j < numSamples; ++j)
                w[j] -= amount[j] * r[j];
        }
    }

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict result = out[ch];
        const float* __restrict w = wet[ch];
        const float* __restrict d = alignedDryBuffer.getReadPointer (ch);

        for (int j = 0; j < numSamples; ++j)
            result[j] = mixWithDry (w[j], d[j], mix[j], masterGain[j], power[j]);
    }
}

template <int modeIndex>
void ClipperChain::runOversampled (int factor, float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, bool& finite, float* const* linear) noexcept
{
    // Any factor other than 2 or 4 runs at 8.
    switch (factor)
    {
        case 2:
            renderOversampled<modeIndex, 2> (wet, numActive, numSamples, curveConstant, curve, clipExcess, finite, linear);
            break;
        case 4:
            renderOversampled<modeIndex, 4> (wet, numActive, numSamples, curveConstant, curve, clipExcess, finite, linear);
            break;
        default:
            renderOversampled<modeIndex, 8> (wet, numActive, numSamples, curveConstant, curve, clipExcess, finite, linear);
            break;
    }
}

template <int modeIndex, int factor>
void ClipperChain::renderOversampled (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, float& clipExcess, bool& finite, float* const* linear) noexcept
{
    // Maps factors 2, 4 and 8 to choices 1, 2 and 3, the indices of the oversamplers, add-back
    // delays and histories.
    constexpr size_t choice = factor == 2 ? 1 : (factor == 4 ? 2 : 3);
    auto& oversampler = *oversamplers[choice];
    const float* edge = blockEdge.data();
    const float* lowProtect = blockLowProtect.data();

    // Base-rate pass: band shaping in front of the curve, and the low band to add back after it.
    for (int ch = 0; ch < numActive; ++ch)
    {
        const float* u = bandU.getReadPointer (ch);
        const float* lo = bandLo.getReadPointer (ch);
        const float* hi = bandHi.getReadPointer (ch);
        float* shaped = shapedBuffer.getWritePointer (ch);
        float* addBack = addBackBuffer.getWritePointer (ch);

        for (int j = 0; j < numSamples; ++j)
        {
            shaped[j] = shapedInput (u[j], edge[j], hi[j], lowProtect[j], lo[j]);
            addBack[j] = lowAddBack (lowProtect[j], lo[j]);
        }

        // The oversampler's filters would carry an overflow on for their whole length.
        if (anyNonFinite (shaped, numSamples))
            finite = false;
    }

    const auto n = static_cast<size_t> (numSamples);
    const auto active = static_cast<size_t> (numActive);
    const auto shapedBlock = juce::dsp::AudioBlock<float> (shapedBuffer).getSubsetChannelBlock (0, active).getSubBlock (0, n);
    auto wetBlock = juce::dsp::AudioBlock<float> (wet, active, n);
    // The up-sampled block has numSamples * factor samples per channel and is shaped in place
    // below.
    auto upBlock = oversampler.processSamplesUp (shapedBlock);

    // Oversampled pass: curve, add-back, output gain and ceiling, controls held per base sample.
    const int numSub = numSamples * factor;
    float* __restrict heldOutputGain = subOutputGain.data();
    float* __restrict heldCeiling = subCeiling.data();
    float* __restrict excess = subExcess.data();
    const int addBackLate = addBackDelay[choice];

    // Each base-rate value repeats factor times; with factor 2, gains [a, b] become [a, a, b, b].
    for (int i = 0; i < numSamples; ++i)
        for (int f = 0; f < factor; ++f)
        {
            heldOutputGain[i * factor + f] = blockOutputGain[static_cast<size_t> (i)];
            heldCeiling[i * factor + f] = blockCeiling[static_cast<size_t> (i)];
        }

    // Each base sample has factor sub-samples, so the summed excess is scaled back to base-rate
    // units.
    constexpr float subSampleWeight = 1.0f / static_cast<float> (factor);

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict up = upBlock.getChannelPointer (static_cast<size_t> (ch));
        const float* addBack = addBackBuffer.getReadPointer (ch);

        // The held add-back behind its history, so that it lines up with the up-sampled signal.
        float* __restrict heldAddBack = subAddBack.data();
        auto& history = addBackHistory[choice][static_cast<size_t> (ch)];
        // Layout: the history first, then the held samples, so each held sample lands addBackLate
        // sub-samples late. Example: delay 3, factor 2 and 4 samples fill 11 entries; 0..7 line up
        // with this slice, and 8..10 become the next history.
        std::copy (history.begin(), history.end(), heldAddBack);
        for (int i = 0; i < numSamples; ++i)
            for (int f = 0; f < factor; ++f)
                heldAddBack[addBackLate + i * factor + f] = addBack[i];
        std::copy_n (heldAddBack + numSub, addBackLate, history.begin());

        if (linear != nullptr)
        {
            // The delta's reference beside the curve, from the same up-sampled signal.
            float* __restrict reference = linearReference.getHighRate (ch);
            const float* __restrict slope = blockSlope.data();
            for (int k = 0; k < numSub; ++k)
                reference[k] = (slope[k / factor] * up[k] + heldAddBack[k]) * heldOutputGain[k];
        }

        if constexpr (modeIndex < 0)
            shapeOversampled<modeIndex, factor> (up, heldAddBack, heldOutputGain, heldCeiling, excess, curve, numSub);
        else if (curveConstant)
            shapeOversampled<modeIndex, factor> (up, heldAddBack, heldOutputGain, heldCeiling, excess, FixedCurve { blockCurveParams[0] }, numSub);
        else
            shapeOversampled<modeIndex, factor> (up, heldAddBack, heldOutputGain, heldCeiling, excess, CurvePerSample { blockCurveParams.data() }, numSub);

        // Example: with factor 4, a summed excess of 2.0 counts as 0.5.
        clipExcess += laneSum (excess, numSub) * subSampleWeight;
    }

    // Down-samples the shaped signal into the wet channels at the base rate.
    oversampler.processSamplesDown (wetBlock);

    if (linear != nullptr)
        linearReference.downsample (static_cast<int> (choice), linear, numActive, numSamples);
}
