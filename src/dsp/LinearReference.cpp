/*
 * Holds each oversampling choice's own copy of the down-sampling filters and of the true-peak
 * delay. The chain fills the highest-rate scratch, downsample() runs one choice's filters from it
 * into a base-rate output, and delay() passes that output through the same choice's history. Each
 * choice keeps its own memory, so switching between choices never feeds one choice's filter state
 * or delayed samples into another. prepare() must run before any other call, because it allocates
 * every buffer the other calls use.
 */
#include "dsp/LinearReference.h"

#include <algorithm>

void LinearReference::prepare (int numChannels, int maximumBlockSize, int lateBy)
{
    numChannels = std::clamp (numChannels, 1, maxChannels);
    maximumBlock = std::max (maximumBlockSize, 1);
    latency = std::max (lateBy, 0);

    // Index 0, oversampling Off, gets no down-sampler and stays null; reset() and downsample()
    // both check for that.
    for (size_t i = 1; i < downsamplers.size(); ++i)
    {
        downsamplers[i] = std::make_unique<HalfBandOversampler>();
        downsamplers[i]->prepare (numChannels, static_cast<int> (i), maximumBlock);
    }

    highRate.setSize (numChannels, maximumBlock * maxFactor);
    highRate.clear();
    for (auto& history : histories)
    {
        // At least one sample even with no latency, so the buffer is never empty; delay() then
        // only copies.
        history.setSize (numChannels, std::max (latency, 1));
        history.clear();
    }
    // One history followed by one block. delay() limits the block to maximumBlock, so the row
    // always fits.
    scratch.assign (static_cast<size_t> (latency + maximumBlock), 0.0f);
}

void LinearReference::reset (int choice) noexcept
{
    if (choice < 0 || choice >= numChoices)
        return;

    const auto i = static_cast<size_t> (choice);
    if (downsamplers[i] != nullptr)
        downsamplers[i]->reset();
    histories[i].clear();
}

void LinearReference::resetAll() noexcept
{
    for (int i = 0; i < numChoices; ++i)
        reset (i);
}

void LinearReference::downsample (int choice, float* const* output, int numActive, int numSamples) noexcept
{
    // Choice 0 and any choice out of range leave `output` untouched.
    auto* downsampler = choice > 0 && choice < numChoices ? downsamplers[static_cast<size_t> (choice)].get() : nullptr;
    if (downsampler == nullptr)
        return;

    numActive = std::min (numActive, highRate.getNumChannels());
    auto block = juce::dsp::AudioBlock<float> (output, static_cast<size_t> (numActive), static_cast<size_t> (numSamples));
    downsampler->processSamplesDown (highRate.getArrayOfWritePointers(), block);
}

void LinearReference::delay (int choice, const float* const* now, float* const* late, int numActive, int numSamples) noexcept
{
    if (choice < 0 || choice >= numChoices)
        return;

    auto& history = histories[static_cast<size_t> (choice)];
    numActive = std::min (numActive, history.getNumChannels());
    // Without this limit the row would overrun `scratch`.
    numSamples = std::min (numSamples, maximumBlock);

    for (int ch = 0; ch < numActive; ++ch)
    {
        if (latency == 0)
        {
            std::copy_n (now[ch], numSamples, late[ch]);
            continue;
        }

        // History then block; the first `numSamples` go out, the last `latency` stay.
        float* row = scratch.data();
        float* kept = history.getWritePointer (ch);
        std::copy_n (kept, latency, row);
        std::copy_n (now[ch], numSamples, row + latency);
        std::copy_n (row, numSamples, late[ch]);
        std::copy_n (row + numSamples, latency, kept);
    }
}
