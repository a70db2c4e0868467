#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** Transition widths (normalised) and stop-band attenuations (dB) of each 2x stage, up and down:
    the maximum-quality settings JUCE's oversampler gives its equiripple stages. */
struct StageSettings
{
    float transitionUp, attenuationUp, transitionDown, attenuationDown;
};

constexpr std::array<StageSettings, HalfBandOversampler::maxStages> stageSettings { {
    { 0.05f, -90.0f, 0.06f, -75.0f },
    { 0.10f, -80.0f, 0.12f, -65.0f },
    { 0.10f, -70.0f, 0.12f, -55.0f },
} };

using Coefficients = juce::dsp::FIR::Coefficients<float>;

/** The taps of a half-band design's pairs, outermost first: every second tap up to the centre.
    The taps between them are the half-band's zeros. */
std::vector<float> pairTaps (const Coefficients& design, float gain)
{
    const auto* raw = design.getRawCoefficients();
    const auto centre = design.getFilterOrder() / 2;
    std::vector<float> taps;
    for (size_t k = 0; k < centre; k += 2)
        taps.push_back (raw[k] * gain);
    return taps;
}

void keepHistory (std::vector<float>& buffer, int historyLength, int numNew) noexcept
{
    std::memmove (buffer.data(), buffer.data() + numNew, static_cast<size_t> (historyLength) * sizeof (float));
}
} // namespace

HalfBandOversampler::HalfBandOversampler() = default;
HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::prepare (int newNumChannels, int numStages, int maximumBlockSize, InstructionSet set)
{
    numChannels = std::clamp (newNumChannels, 1, maxChannels);
    maximumBlock = std::max (maximumBlockSize, 1);
    numStages = std::clamp (numStages, 1, maxStages);

    instructionSet = isInstructionSetAvailable (set) ? set : InstructionSet::sse2;
    kernels = instructionSet == InstructionSet::avx2Fma ? &halfBandKernelsAvx2Fma() : &halfBandKernelsSse2();

    stages.clear();
    stages.resize (static_cast<size_t> (numStages));

    // Latency in float, summed as JUCE sums it, so both report the same figure to the bit.
    float filterLatency = 0.0f;
    int upDelayHighRate = 0;
    int stageInput = maximumBlock;

    for (size_t s = 0; s < stages.size(); ++s)
    {
        auto& stage = stages[s];
        const auto& settings = stageSettings[s];
        const auto up = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (settings.transitionUp, settings.attenuationUp);
        const auto down = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (settings.transitionDown, settings.attenuationDown);

        // Inserting a zero between input samples halves their level; twice the taps restore it.
        stage.upTaps = pairTaps (*up, 2.0f);
        stage.downTaps = pairTaps (*down, 1.0f);
        stage.upPairs = static_cast<int> (stage.upTaps.size());
        stage.downPairs = static_cast<int> (stage.downTaps.size());
        stage.downCentre = down->getRawCoefficients()[down->getFilterOrder() / 2];
        stage.maxInput = stageInput;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = static_cast<size_t> (ch);
            stage.upInput[c].assign (static_cast<size_t> (stage.upSpan() + stageInput), 0.0f);
            stage.downEven[c].assign (static_cast<size_t> (stage.downSpan() + stageInput), 0.0f);
            stage.downOdd[c].assign (static_cast<size_t> (stage.downPairs + stageInput), 0.0f);
        }

        const auto stageOrder = static_cast<float> (1 << (s + 1));
        filterLatency += static_cast<float> (up->getFilterOrder() + down->getFilterOrder()) * 0.5f / stageOrder;
        upDelayHighRate += static_cast<int> (up->getFilterOrder() / 2) << (numStages - 1 - static_cast<int> (s));
        stageInput *= 2;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        highRate[c].assign (static_cast<size_t> (stageInput), 0.0f);
        downScratch[c].assign (static_cast<size_t> (stageInput / 2), 0.0f);
        highRatePointers[c] = highRate[c].data();
    }

    // The whole-sample latency JUCE reports for these stages with integer latency: the filters'
    // delay rounded up by 0.618 to 1.618 samples.
    float fractionalDelay = 1.0f - (filterLatency - std::floor (filterLatency));
    if (juce::approximatelyEqual (fractionalDelay, 1.0f))
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    latency = filterLatency + fractionalDelay;

    // Every stage's delay is a whole number of its own samples, so the filters' latency is a whole
    // number of samples at the highest rate, and so is what rounds it up: a plain delay there
    // keeps every frequency exactly `latency` base-rate samples late (an all-pass would be exact
    // only at low frequencies).
    const int factor = getOversamplingFactor();
    alignmentDelay = static_cast<int> (std::lround ((latency - filterLatency) * static_cast<float> (factor)));
    jassert (alignmentDelay >= 0 && alignmentDelay <= maxAlignmentDelay);
    alignmentDelay = std::clamp (alignmentDelay, 0, maxAlignmentDelay);
    for (int ch = 0; ch < numChannels; ++ch)
        alignmentHistory[static_cast<size_t> (ch)].assign (static_cast<size_t> (alignmentDelay), 0.0f);
    upLatencyHighRate = upDelayHighRate + alignmentDelay;

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        for (auto* buffers : { &stage.upInput, &stage.downEven, &stage.downOdd })
            for (auto& buffer : *buffers)
                std::fill (buffer.begin(), buffer.end(), 0.0f);

    for (auto& history : alignmentHistory)
        std::fill (history.begin(), history.end(), 0.0f);
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int numSamples = static_cast<int> (input.getNumSamples());
    const int numActive = std::min (static_cast<int> (input.getNumChannels()), numChannels);
    jassert (kernels != nullptr && numSamples <= maximumBlock);

    if (kernels == nullptr || numSamples > maximumBlock)
        return {};

    for (int ch = 0; ch < numActive; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        auto& first = stages.front();
        std::copy_n (input.getChannelPointer (c), numSamples, first.upInput[c].data() + first.upSpan());

        int length = numSamples;
        for (size_t s = 0; s < stages.size(); ++s)
        {
            auto& stage = stages[s];
            float* out = s + 1 < stages.size() ? stages[s + 1].upInput[c].data() + stages[s + 1].upSpan() : highRate[c].data();
            kernels->upsample (stage.upInput[c].data() + stage.upSpan(), length, stage.upTaps.data(), stage.upPairs, out);
            keepHistory (stage.upInput[c], stage.upSpan(), length);
            length *= 2;
        }

        delayHighRate (c, length);
    }

    return { highRatePointers.data(), static_cast<size_t> (numActive), static_cast<size_t> (numSamples * getOversamplingFactor()) };
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    processSamplesDown (highRatePointers.data(), output);
}

void HalfBandOversampler::processSamplesDown (const float* const* highRateInput, juce::dsp::AudioBlock<float>& output) noexcept
{
    const int numSamples = static_cast<int> (output.getNumSamples());
    const int numActive = std::min (static_cast<int> (output.getNumChannels()), numChannels);
    jassert (kernels != nullptr && numSamples <= maximumBlock);

    if (kernels == nullptr || numSamples > maximumBlock)
        return;

    for (int ch = 0; ch < numActive; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        const float* in = highRateInput[c];

        for (size_t s = stages.size(); s-- > 0;)
        {
            auto& stage = stages[s];
            const int length = numSamples << s;
            float* even = stage.downEven[c].data() + stage.downSpan();
            float* odd = stage.downOdd[c].data() + stage.downPairs;

            // The scratch is read here before this stage overwrites it below.
            kernels->deinterleave (in, length, even, odd);

            float* out = s == 0 ? output.getChannelPointer (c) : downScratch[c].data();
            kernels->downsample (even, odd, length, stage.downTaps.data(), stage.downPairs, stage.downCentre, out);
            keepHistory (stage.downEven[c], stage.downSpan(), length);
            keepHistory (stage.downOdd[c], stage.downPairs, length);
            in = out;
        }
    }
}

void HalfBandOversampler::delayHighRate (size_t channel, int length) noexcept
{
    const int d = alignmentDelay;
    if (d <= 0)
        return;

    float* data = highRate[channel].data();
    float* history = alignmentHistory[channel].data();

    if (length < d)
    {
        // A block shorter than the delay: history and block in a row, the front leaves first.
        float joined[2 * maxAlignmentDelay];
        std::copy_n (history, d, joined);
        std::copy_n (data, length, joined + d);
        std::copy_n (joined, length, data);
        std::copy_n (joined + length, d, history);
        return;
    }

    // The block's last d samples become the next block's first ones: swapped through the tail.
    float tail[maxAlignmentDelay];
    std::copy_n (data + length - d, d, tail);
    std::memmove (data + d, data, static_cast<size_t> (length - d) * sizeof (float));
    std::copy_n (history, d, data);
    std::copy_n (tail, d, history);
}
