/*
 * Runs a clipper over audio blocks: each channel gets its input gain and is split into bands, then
 * shaped by a transfer curve, either at the base rate or through a half-band oversampler. The
 * shaped signal is then limited to a ceiling by a sample-peak or true-peak limiter and mixed with
 * a dry signal that a delay line aligns to the path's latency. A path switcher crossfades between
 * the old and new path whenever the oversampling choice, the mode or the true-peak switch changes.
 * A delta option subtracts a linear reference, so that only what the curve and ceiling changed is
 * heard. prepare must run before process, which cuts each host block into slices of the prepared
 * size and restarts all signal state from silence whenever a non-finite value appears.
 */
#include "dsp/chain/ClipperChain.h"

#include "dsp/TransferCurve.h"
#include "dsp/chain/ChainKernels.h"
#include "dsp/chain/SignalGuard.h"

#include <algorithm>
#include <cmath>

using namespace ChainKernels;

ClipperChain::ClipperChain() = default;
ClipperChain::~ClipperChain() = default;

//==============================================================================
int ClipperChain::oversamplingIndexOf (const ChainControls& controls) noexcept
{
    // Rounds the control to the nearest choice, so 1.4 gives 1 and 1.6 gives 2; anything below 0
    // gives 0 and anything past the last choice gives the last.
    return std::clamp (static_cast<int> (std::lround (controls[Parameter::oversampling])), 0, numOversamplingChoices - 1);
}

// The control acts as a switch: values of 0.5 and above turn it on.
bool ClipperChain::truePeakOf (const ChainControls& controls) noexcept { return controls[Parameter::truePeak] >= 0.5f; }

bool ClipperChain::deltaOf (const ChainControls& controls) noexcept { return controls[Parameter::delta] >= 0.5f; }

const HalfBandOversampler* ClipperChain::getOversampler (int index) const noexcept
{
    // Gives nullptr for an index out of range and for index 0, whose slot prepare leaves empty.
    return juce::isPositiveAndBelow (index, numOversamplingChoices) ? oversamplers[static_cast<size_t> (index)].get() : nullptr;
}

int ClipperChain::latencyForChoice (int oversamplingIndex) const noexcept
{
    // Index 0 is the direct path, which has no oversampler latency.
    if (oversamplingIndex <= 0)
        return 0;

    // Indices past the end are clamped to the last choice; the slot is null before prepare, so
    // that case reports 0.
    const auto* oversampler = oversamplers[static_cast<size_t> (std::min (oversamplingIndex, numOversamplingChoices - 1))].get();
    // The oversampler's latency can be fractional and is rounded to whole base-rate samples.
    return oversampler != nullptr ? static_cast<int> (std::lround (oversampler->getLatencyInSamples())) : 0;
}

int ClipperChain::latencyForChoice (int oversamplingIndex, bool truePeak) const noexcept
{
    // The true-peak limiter's latency is added only when it is on, so the direct path without it
    // reports 0.
    return latencyForChoice (oversamplingIndex) + (truePeak ? truePeakLatency : 0);
}

//==============================================================================
void ClipperChain::prepare (double newSampleRate, int maximumBlock, int numInputChannels, const ChainControls& controls)
{
    sampleRate = newSampleRate;
    // Keeps at least one channel and one sample, so that no buffer below is sized to zero.
    numChannels = std::max (numInputChannels, 1);
    maximumBlockSize = std::max (maximumBlock, 1);

    // Slot 0 stays empty: it is the direct path, and the other code treats its null oversampler as
    // "no oversampling".
    oversamplers[0].reset();
    for (size_t i = 1; i < oversamplers.size(); ++i)
    {
        // JUCE's equiripple half-band stages at maximum quality with integer latency, computed by
        // our own polyphase kernels.
        oversamplers[i] = std::make_unique<HalfBandOversampler>();
        // Each slot is prepared with its own index i, the same i that gives the factor 1 << i used
        // elsewhere.
        oversamplers[i]->prepare (numChannels, static_cast<int> (i), maximumBlockSize);
    }

    for (auto* buffer : { &bandU, &bandLo, &bandHi, &shapedBuffer, &addBackBuffer, &wetBuffer, &alignedDryBuffer, &fadeWetBuffer, &fadeBuffer, &linearBuffer, &lateLinearBuffer, &fadeLinearBuffer, &fadeLateLinearBuffer, &fadeWithoutDeltaBuffer })
    {
        buffer->setSize (numChannels, maximumBlockSize);
        buffer->clear();
    }

    // Per-base-sample arrays hold one prepared block; the sub-rate arrays hold eight times that,
    // room for the largest factor the render switch can pick.
    const auto blockEntries = static_cast<size_t> (maximumBlockSize);
    for (auto* array : { &blockFadeGain, &blockDelta, &blockSlope })
        array->assign (blockEntries, 0.0f);
    for (auto* array : { &subOutputGain, &subCeiling, &subExcess })
        array->assign (blockEntries * 8, 0.0f);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        // Each oversampling choice has its own pair of limiters, so during a crossfade between two
        // oversamplers both paths can limit at the same time.
        samplePeakLimiters[i].prepare (sampleRate);
        truePeakLimiters[i].prepare (sampleRate, maximumBlockSize);

        // The held add-back repeats each base-rate sample `factor` times, which itself delays it
        // by (factor - 1) / 2 highest-rate samples.
        const auto* oversampler = oversamplers[i].get();
        // Index 1 gives factor 2, index 2 gives 4, index 3 gives 8.
        const int factor = 1 << i;
        // The direct slot gets a zero delay with factor 1, because it has no up-sampling filter to
        // line up with.
        addBackDelays[i].prepare (oversampler != nullptr ? oversampler->getUpLatencyInHighRateSamples() : 0, oversampler != nullptr ? factor : 1);
    }
    // Read from slot 0; every slot's limiter was prepared just above with the same rate and block
    // size.
    truePeakLatency = truePeakLimiters[0].getLatency();
    // The linear reference keeps a copy delayed by the true-peak latency, used when the true-peak
    // limiter delays the wet signal.
    linearReference.prepare (numChannels, maximumBlockSize, truePeakLatency);

    int longestAddBackDelay = 0;
    for (const auto& delay : addBackDelays)
        longestAddBackDelay = std::max (longestAddBackDelay, delay.getDelay());
    // The held add-back buffer must hold a full sub-rate block plus the longest add-back history.
    subAddBack.assign (blockEntries * 8 + static_cast<size_t> (longestAddBackDelay), 0.0f);

    int largestLatency = 0;
    for (const auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            largestLatency = std::max (largestLatency, static_cast<int> (std::ceil (oversampler->getLatencyInSamples())));

    // The dry line spans one block plus the worst oversampler and true-peak latencies and eight
    // spare samples; a 512-sample block, an oversampler latency of 30 and a true-peak latency of
    // 64 give 614, unless minimumDelayLineLength is longer.
    dryDelay.prepare (numChannels, std::max (maximumBlockSize + largestLatency + truePeakLatency + 8, minimumDelayLineLength));

    const ChainPath initial { oversamplingIndexOf (controls), TransferCurve::clampMode (static_cast<int> (std::lround (controls[Parameter::mode]))), truePeakOf (controls) };
    // The crossfade length in base samples is floored; at 48000 Hz a switchFadeSeconds of 0.01
    // would give 480 samples.
    paths.prepare (static_cast<int> (std::floor (sampleRate * switchFadeSeconds)), initial);
    // Stored so that startSwitch can tell when a switch changes the reported latency.
    currentLatency = latencyForPath (initial);

    // The band split is prepared before resetSignalState, which resets it.
    bandSplit.prepare (sampleRate);

    resetSignalState();

    controlsOfBlock.prepare (sampleRate, maximumBlockSize, controls);

    // Prepared with the delta on, it is heard at once: every filter starts from silence, the
    // linear reference's as well.
    deltaRequested = deltaOf (controls);
    deltaRunning = deltaRequested;
    deltaWait = 0;
    // The delta ramps over the same time as the power smoother.
    deltaSmoother.reset (sampleRate, BlockControls::rampSecondsOf (BlockControls::powerSmoother));
    deltaSmoother.setCurrentAndTargetValue (deltaRequested ? 1.0f : 0.0f);
}

void ClipperChain::reset() noexcept
{
    // Before prepare nothing is sized, so there is nothing to reset.
    if (maximumBlockSize <= 0)
        return;

    resetSignalState();
    // resetSignalState already resets the reference per oversampling choice; resetAll is called on
    // top of that.
    linearReference.resetAll();

    controlsOfBlock.settle();

    // The delta as requested, at once: its reference starts from silence like everything else.
    deltaRunning = deltaRequested;
    deltaWait = 0;
    deltaSmoother.setCurrentAndTargetValue (deltaRequested ? 1.0f : 0.0f);
}

void ClipperChain::resetSignalState() noexcept
{
    // The delta smoother and the block controls are left as they are, because processSlice also
    // calls this after a non-finite value, mid-stream.
    bandSplit.reset();

    for (int i = 0; i < numOversamplingChoices; ++i)
        resetPath (i);

    dryDelay.reset();

    paths.reset();
}

void ClipperChain::resetPath (int oversamplingIndex) noexcept
{
    const auto i = static_cast<size_t> (oversamplingIndex);
    // Slot 0 has no oversampler to reset.
    if (oversamplers[i] != nullptr)
        oversamplers[i]->reset();

    addBackDelays[i].reset();

    samplePeakLimiters[i].reset();
    truePeakLimiters[i].reset();
    linearReference.reset (oversamplingIndex);
}

//==============================================================================
ClipperChain::BlockReport ClipperChain::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ChainControls& controls, float* const* withoutDelta) noexcept
{
    // Denormals are flushed only for the duration of this call.
    const juce::ScopedNoDenormals noDenormals;
    BlockReport report;

    const int numSamples = buffer.getNumSamples();
    // With an empty buffer or before prepare, the default report comes back without processed
    // being set.
    if (numSamples <= 0 || maximumBlockSize <= 0)
        return report;

    const int numInputs = std::max (numInputChannels, 0);
    // Channels past the input count are silenced, so they never carry stale data out.
    for (int ch = numInputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Only channels that exist on every side are processed: input, buffer, prepared count and
    // maxChannels.
    const int numActive = std::min ({ numInputs, buffer.getNumChannels(), numChannels, maxChannels });

    // Targets and the requested path are set once per host block, so every slice of that block
    // aims at the same controls.
    controlsOfBlock.setTargets (controls);

    deltaRequested = deltaOf (controls);

    ChainPath requested { oversamplingIndexOf (controls), TransferCurve::clampMode (static_cast<int> (std::lround (controls[Parameter::mode]))), truePeakOf (controls) };
    // A choice whose oversampler slot is empty falls back to the direct path.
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
        // A 1300-sample host block with a prepared size of 512 runs as slices of 512, 512 and 276.
        const int n = std::min (maximumBlockSize, numSamples - start);
        for (int ch = 0; ch < numActive; ++ch)
        {
            slice[ch] = channels[ch] + start;
            // The without-delta output is sliced in step with the main channels.
            if (withoutDelta != nullptr)
                sliceWithoutDelta[ch] = withoutDelta[ch] + start;
        }
        processSlice (slice, withoutDelta != nullptr ? sliceWithoutDelta : nullptr, numActive, n, requested, report);
    }

    report.processed = true;
    return report;
}

void ClipperChain::startSwitch (ChainPath requested, BlockReport& report) noexcept
{
    const auto index = static_cast<size_t> (requested.oversampling);
    // The switcher is given twice the requested path's latency and its true-peak latency, and it
    // answers which part of the requested path must start again from silence.
    switch (paths.request (requested, 2 * latencyForPath (requested), requested.truePeak ? truePeakLatency : 0))
    {
        case PathSwitcher::Restart::wholePath:
            // Clears the oversampler, the add-back delay, both limiters and the linear reference
            // for that choice.
            resetPath (requested.oversampling);
            break;
        case PathSwitcher::Restart::limiterOnly:
            // Only the two limiters of that choice are cleared, and the oversampler keeps its
            // history.
            samplePeakLimiters[index].reset();
            truePeakLimiters[index].reset();
            break;
        case PathSwitcher::Restart::nothing:
            break;
    }

    const int latency = latencyForPath (paths.active());
    // Latency is reported only when it really changes; turning true peak on over the direct path
    // moves it from 0 to truePeakLatency.
    if (latency != currentLatency)
    {
        currentLatency = latency;
        report.latencyChanged = true;
    }
}

void ClipperChain::updateDelta (int numSamples) noexcept
{
    if (deltaRequested && ! deltaRunning)
    {
        // The linear reference was idle: it starts from silence and fills (its down-sampling
        // filters, the true-peak delay) before the delta fades in.
        deltaRunning = true;
        linearReference.resetAll();
        // The wait covers twice the longer latency of the two paths; latencies of 20 and 64 give
        // 128 samples.
        deltaWait = 2 * std::max (latencyForPath (paths.active()), latencyForPath (paths.previous()));
        deltaSmoother.setCurrentAndTargetValue (0.0f);
    }

    if (! deltaRunning)
        return;

    // The target is set before the countdown, so with a wait of 128 and 64-sample slices the first
    // two slices still aim at 0 and the third aims at 1.
    deltaSmoother.setTargetValue (deltaRequested && deltaWait <= 0 ? 1.0f : 0.0f);
    deltaWait = std::max (0, deltaWait - numSamples);

    float* amount = blockDelta.data();
    // When the ramp has finished, the whole slice takes the settled value.
    if (! deltaSmoother.isSmoothing())
        std::fill (amount, amount + numSamples, deltaSmoother.getTargetValue());
    else
        for (int j = 0; j < numSamples; ++j)
            amount[j] = deltaSmoother.getNextValue();
}

void ClipperChain::processSlice (float* const* channels, float* const* withoutDelta, int numActive, int numSamples, ChainPath requested, BlockReport& report) noexcept
{
    // A host may hand over NaN or infinity; as silence it cannot poison the filter, oversampler
    // or delay-line memory that later blocks depend on.
    const bool inputMended = SignalGuard::mendNonFinite (channels, numActive, numSamples);

    // A switch starts only when the request differs from the active path, so a fade already
    // running toward it is left alone.
    if (requested != paths.active())
        startSwitch (requested, report);

    // While fading, the controls are filled for both the old and the new mode; the return value
    // tells whether a single set of curve parameters serves the whole slice.
    const bool curveConstant = controlsOfBlock.fill (numSamples, paths.active().mode, paths.previous().mode, paths.isFading());

    if (paths.isFading())
        paths.fadeGains (blockFadeGain.data(), numSamples);

    // Runs after any switch, so the delta's wait accounts for the new path's latency.
    updateDelta (numSamples);

    BlockMeasurements m;
    bool bandsFinite = true;
    for (int ch = 0; ch < numActive; ++ch)
        m.inputPeak[ch] = splitBands (ch, channels[ch], numSamples, bandsFinite);

    // The dry signal is written before any render, so that finishPath can read it back aligned to
    // each path's latency.
    dryDelay.write (channels, numActive, numSamples);

    RenderTally tally, previousTally; // the active path's render, and the old one's while crossfading
    float clipExcess = 0.0f;
    float* wet[maxChannels] {};
    float* aside[maxChannels] {};
    float* asideWet[maxChannels] {};
    float* linear[maxChannels] {};
    float* lateLinear[maxChannels] {};
    float* asideLinear[maxChannels] {};
    float* asideLateLinear[maxChannels] {};
    float* asideWithoutDelta[maxChannels] {};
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
    const LinearSignal activeLinear { deltaRunning ? linear : nullptr, lateLinear, activeWithoutDelta };
    const LinearSignal asideLinearSignal { deltaRunning ? asideLinear : nullptr, asideLateLinear, oldWithoutDelta };

    if (! paths.isFading())
    {
        // Fast path: no oversampler, no limiter and no delta, so the curve and the mix are applied
        // in place without the wet buffer or a dry read.
        if (paths.active().oversampling == 0 && ! paths.active().truePeak && ! deltaRunning)
        {
            switch (paths.active().mode)
            {
                case TransferCurve::soft:
                    renderDirect<TransferCurve::soft> (channels, numActive, numSamples, curveConstant, tally);
                    break;
                case TransferCurve::hard:
                    renderDirect<TransferCurve::hard> (channels, numActive, numSamples, curveConstant, tally);
                    break;
                default:
                    // Every mode other than soft and hard is rendered as punch.
                    renderDirect<TransferCurve::punch> (channels, numActive, numSamples, curveConstant, tally);
                    break;
            }
        }
        else
        {
            renderWet (paths.active().oversampling, wet, numActive, numSamples, curveConstant, paths.active().mode, nullptr, tally, activeLinear);
            // Limits the wet signal and mixes it with the dry signal into the output channels.
            finishPath (paths.active(), wet, channels, numActive, numSamples, activeLinear);
        }
        clipExcess = tally.clipExcess;
    }
    else
    {
        // Without fade gains these blends describe a single curve each, one for the old path and
        // one for the new.
        const CurveBlend previous { paths.previous().mode, controlsOfBlock.previousCurveParams(), paths.previous().mode, nullptr, nullptr };
        const CurveBlend active { paths.active().mode, controlsOfBlock.curveParams(), paths.active().mode, nullptr, nullptr };
        bool crossfadeOutputs = true;

        if (paths.previous().oversampling == paths.active().oversampling)
        {
            // One oversampler: a change of mode crossfades the curves inside the path; a change of
            // limiter runs both limiters on copies of the one wet signal.
            const CurveBlend blend { paths.previous().mode, controlsOfBlock.previousCurveParams(), paths.active().mode, controlsOfBlock.curveParams(), blockFadeGain.data() };
            // Mode -1 selects the blended render; when the modes differ the curves crossfade
            // inside one render, otherwise the active curve alone is used.
            renderWet (paths.active().oversampling, wet, numActive, numSamples, false, -1, paths.previous().mode != paths.active().mode ? &blend : &active, tally, activeLinear);
            // Both paths share the one render, so the old path's clip amount equals the new
            // path's.
            previousTally.clipExcess = tally.clipExcess;

            // Only a change of limiter needs two outputs; a change of mode alone has already been
            // crossfaded inside the curve.
            crossfadeOutputs = paths.previous().truePeak != paths.active().truePeak;
            if (crossfadeOutputs)
                for (int ch = 0; ch < numActive; ++ch)
                    std::copy_n (wet[ch], numSamples, asideWet[ch]);
        }
        else
        {
            // Two oversamplers: each path renders its own wet signal.
            renderWet (paths.previous().oversampling, asideWet, numActive, numSamples, false, -1, &previous, previousTally, asideLinearSignal);
            renderWet (paths.active().oversampling, wet, numActive, numSamples, false, -1, &active, tally, activeLinear);
        }

        const bool sharedOversampler = paths.previous().oversampling == paths.active().oversampling;
        // With one oversampler the old path is compared against the same linear reference as the
        // active path, but its without-delta result goes to its own buffer.
        const LinearSignal sharedLinear { activeLinear.now, activeLinear.late, oldWithoutDelta };
        if (crossfadeOutputs)
            finishPath (paths.previous(), asideWet, aside, numActive, numSamples, sharedOversampler ? sharedLinear : asideLinearSignal);
        finishPath (paths.active(), wet, channels, numActive, numSamples, activeLinear);

        if (crossfadeOutputs)
        {
            const float* gain = blockFadeGain.data();
            float meanGain = 0.0f;
            for (int j = 0; j < numSamples; ++j)
                meanGain += gain[j];
            // The clip amount follows the mean fade gain; gains rising from 0.25 to 0.75 give a
            // mean near 0.5.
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

            clipExcess = previousTally.clipExcess + meanGain * (tally.clipExcess - previousTally.clipExcess);
        }
        else
        {
            clipExcess = tally.clipExcess;
        }
    }

    // Advanced only after every path has read its aligned dry signal.
    dryDelay.advance (numSamples);

    report.deltaRunning = report.deltaRunning || deltaInSlice;

    // The delta stops only once it is unrequested and its ramp has settled at exactly 0, so a
    // fade-out runs to its end.
    if (deltaRunning && ! deltaRequested && ! deltaSmoother.isSmoothing() && deltaSmoother.getCurrentValue() == 0.0f)
        deltaRunning = false;

    // The switcher moves its fade on only after both paths have used this slice's gains.
    paths.advance (numSamples);

    // Finite input can still overflow inside the chain (extreme levels times extreme gains).
    // Whatever the cause, no non-finite value may stay in the signal memory or reach the host:
    // the whole signal state starts again from silence.
    const bool finite = bandsFinite && tally.finite && previousTally.finite;
    // Output that is not finite is replaced so it never reaches the host, and all signal state
    // then restarts from silence.
    const bool outputMended = SignalGuard::mendNonFinite (channels, numActive, numSamples);
    if (outputMended || ! finite)
        resetSignalState();

    if (withoutDelta != nullptr)
    {
        // Without the delta, the output already is the without-delta signal.
        if (! deltaInSlice)
            for (int ch = 0; ch < numActive; ++ch)
                std::copy_n (channels[ch], numSamples, withoutDelta[ch]);
        else if (SignalGuard::mendNonFinite (withoutDelta, numActive, numSamples))
            resetSignalState();
    }

    for (int ch = 0; ch < numActive; ++ch)
        m.outputPeak[ch] = lanePeak (channels[ch], numSamples, 0.0f);
    m.clipExcess = clipExcess;

    if (inputMended || outputMended || ! finite)
    {
        for (auto& peak : m.inputPeak)
            peak = std::isfinite (peak) ? peak : 1.0f;
        if (! std::isfinite (m.clipExcess))
            m.clipExcess = static_cast<float> (numSamples * std::max (numActive, 1));
    }

    auto& total = report.measurements;
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        // Peaks take the largest value over the slices, while clip amounts and sample counts add
        // up.
        total.inputPeak[ch] = std::max (total.inputPeak[ch], m.inputPeak[ch]);
        total.outputPeak[ch] = std::max (total.outputPeak[ch], m.outputPeak[ch]);
    }
    total.clipExcess += m.clipExcess;
    total.numSamples += numSamples;
}

float ClipperChain::splitBands (int channel, const float* input, int numSamples, bool& finite) noexcept
{
    float* u = bandU.getWritePointer (channel);
    float* lo = bandLo.getWritePointer (channel);
    float* hi = bandHi.getWritePointer (channel);

    const float* gain = controlsOfBlock.inputGain();
    // The input gain is applied per sample, so a ramping gain moves within the slice.
    for (int j = 0; j < numSamples; ++j)
        u[j] = input[j] * gain[j];

    const float peak = lanePeak (u, numSamples, 0.0f);

    // AND-ed with the incoming flag, so one failing channel marks the whole slice.
    finite = bandSplit.process (channel, u, lo, hi, numSamples) && finite;
    return peak;
}

template <int modeIndex>
void ClipperChain::renderDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, RenderTally& tally) noexcept
{
    const float* __restrict edge = controlsOfBlock.edge();
    const float* __restrict lowProtect = controlsOfBlock.lowProtect();
    const float* __restrict outputGain = controlsOfBlock.outputGain();
    const float* __restrict ceiling = controlsOfBlock.ceiling();
    const float* __restrict mix = controlsOfBlock.mix();
    const float* __restrict masterGain = controlsOfBlock.masterGain();
    const float* __restrict power = controlsOfBlock.power();
    // The per-sample excess buffer is reused for each channel and summed after every channel.
    float* __restrict excess = subExcess.data();

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict x = channels[ch];
        const float* __restrict u = bandU.getReadPointer (ch);
        const float* __restrict lo = bandLo.getReadPointer (ch);
        const float* __restrict hi = bandHi.getReadPointer (ch);

        // With constant curve parameters the first set serves every sample.
        if (curveConstant)
            shapeDirect<modeIndex> (x, u, lo, hi, edge, lowProtect, outputGain, ceiling, mix, masterGain, power, excess, FixedCurve { controlsOfBlock.curveParams()[0] }, numSamples);
        else
            shapeDirect<modeIndex> (x, u, lo, hi, edge, lowProtect, outputGain, ceiling, mix, masterGain, power, excess, CurvePerSample { controlsOfBlock.curveParams() }, numSamples);

        tally.clipExcess += laneSum (excess, numSamples);
    }
}

template <int modeIndex>
void ClipperChain::renderDirectWet (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept
{
    const float* edge = controlsOfBlock.edge();
    const float* lowProtect = controlsOfBlock.lowProtect();
    const float* outputGain = controlsOfBlock.outputGain();
    const float* ceiling = controlsOfBlock.ceiling();
    float* excess = subExcess.data();

    for (int ch = 0; ch < numActive; ++ch)
    {
        const float* u = bandU.getReadPointer (ch);
        const float* lo = bandLo.getReadPointer (ch);
        const float* hi = bandHi.getReadPointer (ch);

        // A negative mode takes the blended curve, whose parameters can differ per sample.
        if constexpr (modeIndex < 0)
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, curve, numSamples);
        else if (curveConstant)
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, FixedCurve { controlsOfBlock.curveParams()[0] }, numSamples);
        else
            shapeDirectWet<modeIndex> (wet[ch], u, lo, hi, edge, lowProtect, outputGain, ceiling, excess, CurvePerSample { controlsOfBlock.curveParams() }, numSamples);

        if (linear != nullptr)
            linearDirect (linear[ch], u, lo, hi, edge, lowProtect, outputGain, blockSlope.data(), numSamples);

        tally.clipExcess += laneSum (excess, numSamples);
    }
}

void ClipperChain::renderWet (int oversamplingIndex, float* const* wet, int numActive, int numSamples, bool curveConstant, int modeIndex, const CurveBlend* curve, RenderTally& tally, const LinearSignal& linearSignal) noexcept
{
    const CurveBlend single { modeIndex, controlsOfBlock.curveParams(), modeIndex, nullptr, nullptr };
    const auto& blend = curve != nullptr ? *curve : single;
    // A given blend forces the generic mode -1; otherwise the mode picks a specialised render.
    const int mode = curve != nullptr ? -1 : modeIndex;
    float* const* linear = linearSignal.now;

    if (linear != nullptr)
    {
        // The curve's small-signal gain for each base-rate sample, blended like the curves.
        for (int j = 0; j < numSamples; ++j)
        {
            // With constant parameters, index 0 serves every sample.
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
                renderDirectWet<TransferCurve::soft> (wet, numActive, numSamples, curveConstant, blend, tally, linear);
                break;
            case TransferCurve::hard:
                renderDirectWet<TransferCurve::hard> (wet, numActive, numSamples, curveConstant, blend, tally, linear);
                break;
            case TransferCurve::punch:
                renderDirectWet<TransferCurve::punch> (wet, numActive, numSamples, curveConstant, blend, tally, linear);
                break;
            default:
                renderDirectWet<-1> (wet, numActive, numSamples, false, blend, tally, linear);
                break;
        }

        if (linear != nullptr)
            linearReference.delay (0, linear, linearSignal.late, numActive, numSamples);
        return;
    }

    const int factor = 1 << oversamplingIndex;
    switch (mode)
    {
        case TransferCurve::soft:
            runOversampled<TransferCurve::soft> (factor, wet, numActive, numSamples, curveConstant, blend, tally, linear);
            break;
        case TransferCurve::hard:
            runOversampled<TransferCurve::hard> (factor, wet, numActive, numSamples, curveConstant, blend, tally, linear);
            break;
        case TransferCurve::punch:
            runOversampled<TransferCurve::punch> (factor, wet, numActive, numSamples, curveConstant, blend, tally, linear);
            break;
        default:
            runOversampled<-1> (factor, wet, numActive, numSamples, false, blend, tally, linear);
            break;
    }

    if (linear != nullptr)
        linearReference.delay (oversamplingIndex, linear, linearSignal.late, numActive, numSamples);
}

void ClipperChain::finishPath (ChainPath path, float* const* wet, float* const* out, int numActive, int numSamples, const LinearSignal& linear) noexcept
{
    const auto index = static_cast<size_t> (path.oversampling);
    const float* ceiling = controlsOfBlock.ceiling();

    // The true-peak limiter wins when it is on; the direct path without it has no limiter.
    if (path.truePeak)
        truePeakLimiters[index].process (wet, numActive, numSamples, ceiling);
    else if (path.oversampling > 0)
        samplePeakLimiters[index].process (wet, numActive, numSamples, ceiling);

    // The dry signal is read at the path's own latency, so it lines up with the wet signal.
    dryDelay.read (alignedDryBuffer, numActive, numSamples, latencyForPath (path));

    const float* mix = controlsOfBlock.mix();
    const float* masterGain = controlsOfBlock.masterGain();
    const float* power = controlsOfBlock.power();

    // The without-delta result is mixed before the reference is subtracted from the wet signal.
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
void ClipperChain::runOversampled (int factor, float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept
{
    switch (factor)
    {
        case 2:
            // Any factor other than 2 or 4 renders at 8.
            renderOversampled<modeIndex, 2> (wet, numActive, numSamples, curveConstant, curve, tally, linear);
            break;
        case 4:
            renderOversampled<modeIndex, 4> (wet, numActive, numSamples, curveConstant, curve, tally, linear);
            break;
        default:
            renderOversampled<modeIndex, 8> (wet, numActive, numSamples, curveConstant, curve, tally, linear);
            break;
    }
}

template <int modeIndex, int factor>
void ClipperChain::renderOversampled (float* const* wet, int numActive, int numSamples, bool curveConstant, const CurveBlend& curve, RenderTally& tally, float* const* linear) noexcept
{
    // The slot index is log2 of the factor: 2 gives 1, 4 gives 2, 8 gives 3.
    constexpr size_t choice = factor == 2 ? 1 : (factor == 4 ? 2 : 3);
    auto& oversampler = *oversamplers[choice];
    const float* edge = controlsOfBlock.edge();
    const float* lowProtect = controlsOfBlock.lowProtect();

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
        if (SignalGuard::anyNonFinite (shaped, numSamples))
            tally.finite = false;
    }

    const auto n = static_cast<size_t> (numSamples);
    const auto active = static_cast<size_t> (numActive);
    // Only the active channels and this slice's samples are up-sampled.
    const auto shapedBlock = juce::dsp::AudioBlock<float> (shapedBuffer).getSubsetChannelBlock (0, active).getSubBlock (0, n);
    auto wetBlock = juce::dsp::AudioBlock<float> (wet, active, n);
    auto upBlock = oversampler.processSamplesUp (shapedBlock);

    // Oversampled pass: curve, add-back, output gain and ceiling, controls held per base sample.
    const int numSub = numSamples * factor;
    float* __restrict heldOutputGain = subOutputGain.data();
    float* __restrict heldCeiling = subCeiling.data();
    float* __restrict excess = subExcess.data();

    for (int i = 0; i < numSamples; ++i)
        for (int f = 0; f < factor; ++f)
        {
            // Each base-rate control repeats across its sub-samples; with factor 4, base sample 3
            // fills sub-samples 12 to 15.
            heldOutputGain[i * factor + f] = controlsOfBlock.outputGain()[i];
            heldCeiling[i * factor + f] = controlsOfBlock.ceiling()[i];
        }

    // Scales sub-rate excess back to base-rate samples; with factor 4 each sub-sample counts a
    // quarter.
    constexpr float subSampleWeight = 1.0f / static_cast<float> (factor);

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict up = upBlock.getChannelPointer (static_cast<size_t> (ch));
        const float* addBack = addBackBuffer.getReadPointer (ch);

        // The held add-back behind its history, so that it lines up with the up-sampled signal.
        float* __restrict heldAddBack = subAddBack.data();
        // The held add-back is delayed by its own history so that it lines up with the filter's
        // delayed up-sampled signal.
        addBackDelays[choice].hold (ch, addBack, numSamples, factor, heldAddBack);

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
            shapeOversampled<modeIndex, factor> (up, heldAddBack, heldOutputGain, heldCeiling, excess, FixedCurve { controlsOfBlock.curveParams()[0] }, numSub);
        else
            shapeOversampled<modeIndex, factor> (up, heldAddBack, heldOutputGain, heldCeiling, excess, CurvePerSample { controlsOfBlock.curveParams() }, numSub);

        tally.clipExcess += laneSum (excess, numSub) * subSampleWeight;
    }

    // The shaped sub-rate signal is brought back to the base rate into the wet buffers.
    oversampler.processSamplesDown (wetBlock);

    if (linear != nullptr)
        linearReference.downsample (static_cast<int> (choice), linear, numActive, numSamples);
}
