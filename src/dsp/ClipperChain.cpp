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
    for (auto* array : { &blockOutputGain, &blockMasterGain, &blockMix, &blockCeiling, &blockPower, &blockInputGain, &blockEdge, &blockLowProtect, &scratch })
        array->assign (blockEntries, 0.0f);
    for (auto* array : { &subAddBack, &subOutputGain, &subCeiling, &subExcess })
        array->assign (blockEntries * 8, 0.0f);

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

    const bool curveConstant = fillControls (numSamples, modeIndex);

    if (oversampled)
    {
        const int factor = 1 << oversamplingIndex;
        switch (modeIndex)
        {
            case TransferCurve::soft:
                runOversampled<TransferCurve::soft> (factor, channels, numActive, numSamples, curveConstant, m);
                break;
            case TransferCurve::hard:
                runOversampled<TransferCurve::hard> (factor, channels, numActive, numSamples, curveConstant, m);
                break;
            default:
                runOversampled<TransferCurve::punch> (factor, channels, numActive, numSamples, curveConstant, m);
                break;
        }
    }
    else
    {
        switch (modeIndex)
        {
            case TransferCurve::soft:
                processDirect<TransferCurve::soft> (channels, numActive, numSamples, curveConstant, m);
                break;
            case TransferCurve::hard:
                processDirect<TransferCurve::hard> (channels, numActive, numSamples, curveConstant, m);
                break;
            default:
                processDirect<TransferCurve::punch> (channels, numActive, numSamples, curveConstant, m);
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
namespace
{
// Sums with eight independent partial sums, so the compiler can keep them in vector lanes.
float laneSum (const float* data, int numSamples) noexcept
{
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

namespace
{
// Direct path after the filters, for a block whose curve coefficients do not change.
template <int modeIndex>
void shapeDirect (float* __restrict x,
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
                  const CurveParams curve,
                  int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float v = u[j] + 1.5f * edge[j] * hi[j] - 0.28f * lowProtect[j] * lo[j];
        const float y = (TransferCurve::apply<modeIndex> (v, curve) + 0.2f * lowProtect[j] * lo[j]) * outputGain[j];
        const float z = limit (y, ceiling[j]);
        excess[j] = std::abs (y - z);
        x[j] = (((z - x[j]) * mix[j] + x[j]) * masterGain[j] - x[j]) * power[j] + x[j];
    }
}
} // namespace

bool ClipperChain::fillControls (int numSamples, int modeIndex) noexcept
{
    // The smoothers are independent, so each can fill its own array in turn; a settled one gives
    // its target for every sample.
    float* destinations[] = { blockInputGain.data(), nullptr, blockOutputGain.data(), blockMasterGain.data(), blockMix.data(), blockEdge.data(), blockLowProtect.data(), blockCeiling.data(), blockPower.data() };

    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        auto& smoother = smoothers[i];
        float* destination = destinations[i];
        if (destination == nullptr)
            continue;

        if (! smoother.isSmoothing())
            std::fill (destination, destination + numSamples, smoother.getTargetValue());
        else
            for (int j = 0; j < numSamples; ++j)
                destination[j] = smoother.getNextValue();
    }

    auto& shape = smoothers[shapeSmoother];
    if (! shape.isSmoothing())
    {
        blockCurveParams[0] = curveParamsFor (shape.getTargetValue(), modeIndex);
        return true;
    }

    for (int j = 0; j < numSamples; ++j)
        blockCurveParams[static_cast<size_t> (j)] = curveParamsFor (shape.getNextValue(), modeIndex);
    return false;
}

float ClipperChain::splitBands (int channel, const float* input, float* u, float* lo, float* hi, int numSamples) noexcept
{
    const float* gain = blockInputGain.data();
    for (int j = 0; j < numSamples; ++j)
        u[j] = input[j] * gain[j];

    const float peak = lanePeak (u, numSamples, 0.0f);

    // Whole blocks per filter keep the recursion state in registers. The filters snap state
    // values below 1e-8 to zero at each block end, a denormal guard some 160 dB down.
    const auto c = static_cast<size_t> (channel);
    const auto n = static_cast<size_t> (numSamples);
    float* uChannels[] = { u };
    float* loChannels[] = { lo };
    float* hiChannels[] = { hi };
    juce::dsp::AudioBlock<float> uBlock (uChannels, 1, n), loBlock (loChannels, 1, n), hiBlock (hiChannels, 1, n);

    dcHighPass[c].process (juce::dsp::ProcessContextReplacing<float> (uBlock));
    lowBand[c].process (juce::dsp::ProcessContextNonReplacing<float> (uBlock, loBlock));
    highBand[c].process (juce::dsp::ProcessContextNonReplacing<float> (uBlock, hiBlock));
    return peak;
}

template <int modeIndex>
void ClipperChain::processDirect (float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept
{
    const float* __restrict edge = blockEdge.data();
    const float* __restrict lowProtect = blockLowProtect.data();
    const float* __restrict outputGain = blockOutputGain.data();
    const float* __restrict ceiling = blockCeiling.data();
    const float* __restrict mix = blockMix.data();
    const float* __restrict masterGain = blockMasterGain.data();
    const float* __restrict power = blockPower.data();
    float* __restrict excess = subExcess.data();

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict x = channels[ch];
        float* __restrict u = wetBuffer.getWritePointer (ch);
        float* __restrict lo = addBackBuffer.getWritePointer (ch);
        float* __restrict hi = alignedDryBuffer.getWritePointer (ch);

        m.inputPeak[ch] = std::max (m.inputPeak[ch], splitBands (ch, x, u, lo, hi, numSamples));

        if (curveConstant)
            shapeDirect<modeIndex> (x, u, lo, hi, edge, lowProtect, outputGain, ceiling, mix, masterGain, power, excess, blockCurveParams[0], numSamples);
        else
        {
            for (int j = 0; j < numSamples; ++j)
            {
                const float v = u[j] + 1.5f * edge[j] * hi[j] - 0.28f * lowProtect[j] * lo[j];
                const float y = (TransferCurve::apply<modeIndex> (v, blockCurveParams[static_cast<size_t> (j)]) + 0.2f * lowProtect[j] * lo[j]) * outputGain[j];
                const float z = limit (y, ceiling[j]);
                excess[j] = std::abs (y - z);
                x[j] = (((z - x[j]) * mix[j] + x[j]) * masterGain[j] - x[j]) * power[j] + x[j];
            }
        }

        m.clipExcess += laneSum (excess, numSamples);
        m.outputPeak[ch] = lanePeak (x, numSamples, m.outputPeak[ch]);
    }
}

template <int modeIndex>
void ClipperChain::runOversampled (int factor, float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept
{
    switch (factor)
    {
        case 2:
            processOversampled<modeIndex, 2> (channels, numActive, numSamples, curveConstant, m);
            break;
        case 4:
            processOversampled<modeIndex, 4> (channels, numActive, numSamples, curveConstant, m);
            break;
        default:
            processOversampled<modeIndex, 8> (channels, numActive, numSamples, curveConstant, m);
            break;
    }
}

template <int modeIndex, int factor>
void ClipperChain::processOversampled (float* const* channels, int numActive, int numSamples, bool curveConstant, BlockMeasurements& m) noexcept
{
    auto& oversampler = *oversamplers[factor == 2 ? 1 : (factor == 4 ? 2 : 3)];
    const float* edge = blockEdge.data();
    const float* lowProtect = blockLowProtect.data();
    float* hi = scratch.data();

    // Base-rate pass: filters, band shaping and the latency-aligned dry signal.
    for (int ch = 0; ch < numActive; ++ch)
    {
        const float* x = channels[ch];
        float* wet = wetBuffer.getWritePointer (ch);
        float* addBack = addBackBuffer.getWritePointer (ch);
        float* dry = alignedDryBuffer.getWritePointer (ch);
        float* delay = dryDelay.getWritePointer (ch);

        m.inputPeak[ch] = std::max (m.inputPeak[ch], splitBands (ch, x, wet, addBack, hi, numSamples));

        for (int j = 0; j < numSamples; ++j)
        {
            const float lo = addBack[j];
            wet[j] = wet[j] + 1.5f * edge[j] * hi[j] - 0.28f * lowProtect[j] * lo;
            addBack[j] = 0.2f * lowProtect[j] * lo;
        }

        int writeAt = writePosition;
        int readAt = writePosition - currentLatency;
        if (readAt < 0)
            readAt += delayLength;

        for (int j = 0; j < numSamples; ++j)
        {
            delay[writeAt] = x[j];
            dry[j] = delay[readAt];
            if (++writeAt >= delayLength)
                writeAt = 0;
            if (++readAt >= delayLength)
                readAt = 0;
        }
    }

    writePosition = (writePosition + numSamples) % delayLength;
    if (numActive > 0)
        dryDelayClear = false;

    auto wetBlock = juce::dsp::AudioBlock<float> (wetBuffer).getSubsetChannelBlock (0, static_cast<size_t> (numActive)).getSubBlock (0, static_cast<size_t> (numSamples));
    auto upBlock = oversampler.processSamplesUp (wetBlock);

    // Oversampled pass: curve, add-back, output gain and ceiling, controls held per base sample.
    const int numSub = numSamples * factor;
    float* __restrict heldOutputGain = subOutputGain.data();
    float* __restrict heldCeiling = subCeiling.data();
    float* __restrict heldAddBack = subAddBack.data();
    float* __restrict excess = subExcess.data();

    for (int i = 0; i < numSamples; ++i)
        for (int f = 0; f < factor; ++f)
        {
            heldOutputGain[i * factor + f] = blockOutputGain[static_cast<size_t> (i)];
            heldCeiling[i * factor + f] = blockCeiling[static_cast<size_t> (i)];
        }

    constexpr float subSampleWeight = 1.0f / static_cast<float> (factor);

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict up = upBlock.getChannelPointer (static_cast<size_t> (ch));
        const float* addBack = addBackBuffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            for (int f = 0; f < factor; ++f)
                heldAddBack[i * factor + f] = addBack[i];

        if (curveConstant)
        {
            const CurveParams curve = blockCurveParams[0];
            for (int k = 0; k < numSub; ++k)
            {
                const float y = (TransferCurve::apply<modeIndex> (up[k], curve) + heldAddBack[k]) * heldOutputGain[k];
                const float z = limit (y, heldCeiling[k]);
                excess[k] = std::abs (y - z);
                up[k] = z;
            }
        }
        else
        {
            for (int k = 0; k < numSub; ++k)
            {
                const float y = (TransferCurve::apply<modeIndex> (up[k], blockCurveParams[static_cast<size_t> (k / factor)]) + heldAddBack[k]) * heldOutputGain[k];
                const float z = limit (y, heldCeiling[k]);
                excess[k] = std::abs (y - z);
                up[k] = z;
            }
        }

        m.clipExcess += laneSum (excess, numSub) * subSampleWeight;
    }

    oversampler.processSamplesDown (wetBlock);

    // Final pass: mix, master gain and power against the latency-aligned dry signal.
    const float* mix = blockMix.data();
    const float* masterGain = blockMasterGain.data();
    const float* power = blockPower.data();

    for (int ch = 0; ch < numActive; ++ch)
    {
        float* __restrict out = channels[ch];
        const float* __restrict s = wetBuffer.getReadPointer (ch);
        const float* __restrict d = alignedDryBuffer.getReadPointer (ch);

        for (int j = 0; j < numSamples; ++j)
            out[j] = (((s[j] - d[j]) * mix[j] + d[j]) * masterGain[j] - d[j]) * power[j] + d[j];

        m.outputPeak[ch] = lanePeak (out, numSamples, m.outputPeak[ch]);
    }
}
