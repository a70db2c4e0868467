#include "dsp/ClipperChain.h"

#include "dsp/TransferCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
float decibelsToGain (float decibels) noexcept { return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f; }

float limit (float y, float ceiling) noexcept { return y < -ceiling ? -ceiling : std::min (ceiling, y); }

bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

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
} // namespace

ClipperChain::ClipperChain() = default;
ClipperChain::~ClipperChain() = default;

//==============================================================================
std::array<float, ClipperChain::numSmoothers> ClipperChain::mapControls (const ChainControls& c) noexcept
{
    return { decibelsToGain (c.input),
             1.0f + 0.07f * c.shape,
             decibelsToGain (c.output),
             decibelsToGain (c.master),
             0.01f * c.mix,
             0.01f * c.edge,
             0.01f * c.lowProtect,
             decibelsToGain (c.ceiling),
             c.power >= 0.5f ? 1.0f : 0.0f };
}

int ClipperChain::oversamplingIndexOf (const ChainControls& controls) noexcept
{
    return std::clamp (static_cast<int> (std::lround (controls.oversampling)), 0, numOversamplingChoices - 1);
}

const juce::dsp::Oversampling<float>* ClipperChain::getOversampler (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numOversamplingChoices) ? oversamplers[static_cast<size_t> (index)].get() : nullptr;
}

int ClipperChain::latencyForChoice (int oversamplingIndex) const noexcept
{
    if (oversamplingIndex <= 0)
        return 0;

    const auto* oversampler = oversamplers[static_cast<size_t> (std::min (oversamplingIndex, numOversamplingChoices - 1))].get();
    return oversampler != nullptr ? static_cast<int> (std::lround (oversampler->getLatencyInSamples())) : 0;
}

//==============================================================================
void ClipperChain::prepare (double newSampleRate, int maximumBlock, int numInputChannels, const ChainControls& controls)
{
    sampleRate = newSampleRate;
    numChannels = std::max (numInputChannels, 1);
    maximumBlockSize = std::max (maximumBlock, 1);

    oversamplers[0].reset();
    for (size_t i = 1; i < oversamplers.size(); ++i)
    {
        oversamplers[i] = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (numChannels),
                                                                            i,
                                                                            juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                            true);
        oversamplers[i]->initProcessing (static_cast<size_t> (maximumBlockSize));
        oversamplers[i]->setUsingIntegerLatency (true);
    }

    wetBuffer.setSize (numChannels, maximumBlockSize);
    alignedDryBuffer.setSize (numChannels, maximumBlockSize);
    addBackBuffer.setSize (numChannels, maximumBlockSize);
    wetBuffer.clear();
    alignedDryBuffer.clear();
    addBackBuffer.clear();

    const auto blockEntries = static_cast<size_t> (maximumBlockSize);
    blockCurveParams.assign (blockEntries, CurveParams {});
    for (auto* array : { &blockOutputGain, &blockMasterGain, &blockMix, &blockCeiling, &blockPower })
        array->assign (blockEntries, 0.0f);

    int largestLatency = 0;
    for (const auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            largestLatency = std::max (largestLatency, static_cast<int> (std::ceil (oversampler->getLatencyInSamples())));

    delayLength = std::max (maximumBlockSize + largestLatency + 8, minimumDelayLineLength);
    dryDelay.setSize (numChannels, delayLength);
    dryDelay.clear();
    writePosition = 0;
    dryDelayClear = true;

    currentLatency = latencyForChoice (oversamplingIndexOf (controls));

    const auto dc = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 18.0f);
    const auto low = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 150.0f);
    const auto high = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 2200.0f);

    for (size_t ch = 0; ch < maxChannels; ++ch)
    {
        dcHighPass[ch].coefficients = dc;
        lowBand[ch].coefficients = low;
        highBand[ch].coefficients = high;
    }

    resetSignalState();

    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].reset (sampleRate, rampSeconds[i]);
        smoothers[i].setCurrentAndTargetValue (targets[i]);
    }

    cachedShape = -1.0f;
    cachedMode = -1;
}

void ClipperChain::resetSignalState() noexcept
{
    for (auto* bank : { &dcHighPass, &lowBand, &highBand })
        for (auto& filter : *bank)
            filter.reset();

    for (auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            oversampler->reset();

    dryDelayClear = false;
    clearDryDelay();
    writePosition = 0;
}

void ClipperChain::clearDryDelay() noexcept
{
    if (! dryDelayClear)
    {
        dryDelay.clear();
        dryDelayClear = true;
    }
}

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
ClipperChain::BlockReport ClipperChain::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ChainControls& controls) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    BlockReport report;

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || numSamples > maximumBlockSize)
        return report;

    const int numInputs = std::max (numInputChannels, 0);
    for (int ch = numInputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const int numActive = std::min ({ numInputs, buffer.getNumChannels(), numChannels, maxChannels });

    const auto targets = mapControls (controls);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setTargetValue (targets[i]);

    const int modeIndex = TransferCurve::clampMode (static_cast<int> (std::lround (controls.mode)));
    const int oversamplingIndex = oversamplingIndexOf (controls);
    const bool oversampled = oversamplingIndex >= 1 && oversamplers[static_cast<size_t> (oversamplingIndex)] != nullptr;

    const int latency = latencyForChoice (oversamplingIndex);
    if (latency != currentLatency)
    {
        currentLatency = latency;
        clearDryDelay();
        writePosition = 0;
        report.latencyChanged = true;
    }

    float* const* channels = buffer.getArrayOfWritePointers();

    // A host may hand over NaN or infinity; as silence it cannot poison the filter, oversampler
    // or delay-line memory that later blocks depend on.
    const bool inputMended = mendNonFinite (channels, numActive, numSamples);

    auto& m = report.measurements;
    m.numSamples = numSamples;
    m.numInputChannels = numActive;

    if (oversampled)
    {
        const int factor = 1 << oversamplingIndex;
        switch (modeIndex)
        {
            case TransferCurve::soft:
                runOversampled<TransferCurve::soft> (factor, channels, numActive, numSamples, m);
                break;
            case TransferCurve::hard:
                runOversampled<TransferCurve::hard> (factor, channels, numActive, numSamples, m);
                break;
            default:
                runOversampled<TransferCurve::punch> (factor, channels, numActive, numSamples, m);
                break;
        }
    }
    else
    {
        switch (modeIndex)
        {
            case TransferCurve::soft:
                processDirect<TransferCurve::soft> (channels, numActive, numSamples, m);
                break;
            case TransferCurve::hard:
                processDirect<TransferCurve::hard> (channels, numActive, numSamples, m);
                break;
            default:
                processDirect<TransferCurve::punch> (channels, numActive, numSamples, m);
                break;
        }
    }

    // Finite input can still overflow inside the chain (extreme levels times extreme gains).
    // Whatever the cause, no non-finite value may stay in the signal memory or reach the host.
    const bool outputMended = mendNonFinite (channels, numActive, numSamples);
    if (outputMended)
    {
        resetSignalState();

        for (int ch = 0; ch < numActive; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], numSamples);
            m.outputPeak[ch] = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        }
    }

    if (inputMended || outputMended)
    {
        for (auto& peak : m.inputPeak)
            peak = std::isfinite (peak) ? peak : 1.0f;
        if (! std::isfinite (m.clipExcess))
            m.clipExcess = static_cast<float> (numSamples * std::max (numActive, 1));
    }

    report.processed = true;
    return report;
}

//==============================================================================
template <int modeIndex>
void ClipperChain::processDirect (float* const* channels, int numActive, int numSamples, BlockMeasurements& m) noexcept
{
    float clipExcess = 0.0f;

    for (int j = 0; j < numSamples; ++j)
    {
        const float inputGain = smoothers[inputGainSmoother].getNextValue();
        const float shape = smoothers[shapeSmoother].getNextValue();
        const float outputGain = smoothers[outputGainSmoother].getNextValue();
        const float masterGain = smoothers[masterGainSmoother].getNextValue();
        const float mix = smoothers[mixSmoother].getNextValue();
        const float edge = smoothers[edgeSmoother].getNextValue();
        const float lowProtect = smoothers[lowProtectSmoother].getNextValue();
        const float ceiling = smoothers[ceilingSmoother].getNextValue();
        const float power = smoothers[powerSmoother].getNextValue();

        const CurveParams& curve = curveParamsFor (shape, modeIndex);
        const float edgeAmount = 1.5f * edge;
        const float lowCut = 0.28f * lowProtect;
        const float lowKeep = 0.2f * lowProtect;

        for (int ch = 0; ch < numActive; ++ch)
        {
            const auto c = static_cast<size_t> (ch);
            const float x = channels[ch][j];
            const float gained = x * inputGain;
            const float u = dcHighPass[c].processSample (gained);
            const float lo = lowBand[c].processSample (u);
            const float hi = highBand[c].processSample (u);

            const float v = u + edgeAmount * hi - lowCut * lo;
            const float y = (TransferCurve::apply<modeIndex> (v, curve) + lowKeep * lo) * outputGain;
            const float z = limit (y, ceiling);
            clipExcess += std::abs (y - z);

            const float out = (((z - x) * mix + x) * masterGain - x) * power + x;
            m.inputPeak[ch] = std::max (m.inputPeak[ch], std::abs (gained));
            m.outputPeak[ch] = std::max (m.outputPeak[ch], std::abs (out));
            channels[ch][j] = out;
        }
    }

    m.clipExcess += clipExcess;
}

template <int modeIndex>
void ClipperChain::runOversampled (int factor, float* const* channels, int numActive, int numSamples, BlockMeasurements& m) noexcept
{
    switch (factor)
    {
        case 2:
            processOversampled<modeIndex, 2> (channels, numActive, numSamples, m);
            break;
        case 4:
            processOversampled<modeIndex, 4> (channels, numActive, numSamples, m);
            break;
        default:
            processOversampled<modeIndex, 8> (channels, numActive, numSamples, m);
            break;
    }
}

template <int modeIndex, int factor>
void ClipperChain::processOversampled (float* const* channels, int numActive, int numSamples, BlockMeasurements& m) noexcept
{
    auto& oversampler = *oversamplers[factor == 2 ? 1 : (factor == 4 ? 2 : 3)];
    float* const* wet = wetBuffer.getArrayOfWritePointers();
    float* const* dry = alignedDryBuffer.getArrayOfWritePointers();
    float* const* addBack = addBackBuffer.getArrayOfWritePointers();
    float* const* delay = dryDelay.getArrayOfWritePointers();

    // Base-rate pass: controls, filters, band shaping and the aligned dry signal.
    for (int j = 0; j < numSamples; ++j)
    {
        const auto js = static_cast<size_t> (j);
        const float inputGain = smoothers[inputGainSmoother].getNextValue();
        const float shape = smoothers[shapeSmoother].getNextValue();
        blockOutputGain[js] = smoothers[outputGainSmoother].getNextValue();
        blockMasterGain[js] = smoothers[masterGainSmoother].getNextValue();
        blockMix[js] = smoothers[mixSmoother].getNextValue();
        const float edge = smoothers[edgeSmoother].getNextValue();
        const float lowProtect = smoothers[lowProtectSmoother].getNextValue();
        blockCeiling[js] = smoothers[ceilingSmoother].getNextValue();
        blockPower[js] = smoothers[powerSmoother].getNextValue();
        blockCurveParams[js] = curveParamsFor (shape, modeIndex);

        const float edgeAmount = 1.5f * edge;
        const float lowCut = 0.28f * lowProtect;
        const float lowKeep = 0.2f * lowProtect;

        int readPosition = writePosition - currentLatency;
        if (readPosition < 0)
            readPosition += delayLength;

        for (int ch = 0; ch < numActive; ++ch)
        {
            const auto c = static_cast<size_t> (ch);
            const float x = channels[ch][j];
            const float gained = x * inputGain;
            const float u = dcHighPass[c].processSample (gained);
            const float lo = lowBand[c].processSample (u);
            const float hi = highBand[c].processSample (u);

            delay[ch][writePosition] = x;
            dry[ch][j] = delay[ch][readPosition];

            wet[ch][j] = u + edgeAmount * hi - lowCut * lo;
            addBack[ch][j] = lowKeep * lo;
            m.inputPeak[ch] = std::max (m.inputPeak[ch], std::abs (gained));
        }

        if (++writePosition >= delayLength)
            writePosition = 0;
    }

    if (numActive > 0)
        dryDelayClear = false;

    auto wetBlock = juce::dsp::AudioBlock<float> (wetBuffer).getSubsetChannelBlock (0, static_cast<size_t> (numActive)).getSubBlock (0, static_cast<size_t> (numSamples));
    auto upBlock = oversampler.processSamplesUp (wetBlock);

    // Oversampled pass: curve, add-back, output gain and ceiling, controls held per base sample.
    constexpr float subSampleWeight = 1.0f / static_cast<float> (factor);
    float clipExcess = 0.0f;

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* up = upBlock.getChannelPointer (static_cast<size_t> (ch));
        const float* channelAddBack = addBack[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto is = static_cast<size_t> (i);
            const CurveParams curve = blockCurveParams[is];
            const float lowKeep = channelAddBack[i];
            const float outputGain = blockOutputGain[is];
            const float ceiling = blockCeiling[is];
            float* sub = up + i * factor;
            float excess = 0.0f;

            for (int f = 0; f < factor; ++f)
            {
                const float y = (TransferCurve::apply<modeIndex> (sub[f], curve) + lowKeep) * outputGain;
                const float z = limit (y, ceiling);
                excess += std::abs (y - z);
                sub[f] = z;
            }

            clipExcess += excess * subSampleWeight;
        }
    }

    m.clipExcess += clipExcess;

    oversampler.processSamplesDown (wetBlock);

    // Final pass: mix, master gain and power against the latency-aligned dry signal.
    for (int ch = 0; ch < numActive; ++ch)
    {
        float* out = channels[ch];
        const float* s = wet[ch];
        const float* d = dry[ch];
        float peak = m.outputPeak[ch];

        for (int j = 0; j < numSamples; ++j)
        {
            const auto js = static_cast<size_t> (j);
            const float value = (((s[j] - d[j]) * blockMix[js] + d[j]) * blockMasterGain[js] - d[j]) * blockPower[js] + d[j];
            peak = std::max (peak, std::abs (value));
            out[j] = value;
        }

        m.outputPeak[ch] = peak;
    }
}
