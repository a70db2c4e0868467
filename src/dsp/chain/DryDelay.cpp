/*
 * A ring of the raw input from which each path reads its dry signal at its own latency: write()
 * stores a block, read() may run once per path, and only advance() moves on, so every read of a
 * block sees the same position.
 */
#include "dsp/chain/DryDelay.h"

#include <algorithm>

void DryDelay::prepare (int numChannels, int newLength)
{
    length = std::max (newLength, 1);
    ring.setSize (std::max (numChannels, 1), length);
    reset();
}

void DryDelay::reset() noexcept
{
    ring.clear();
    writePosition = 0;
}

void DryDelay::write (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // The block wraps at most once, its tail going to index 0, so numSamples must not exceed
    // length.
    const int first = std::min (numSamples, length - writePosition);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* delay = ring.getWritePointer (ch);
        std::copy (channels[ch], channels[ch] + first, delay + writePosition);
        std::copy (channels[ch] + first, channels[ch] + numSamples, delay);
    }
}

void DryDelay::read (juce::AudioBuffer<float>& aligned, int numChannels, int numSamples, int latency) const noexcept
{
    // Example: length 8, writePosition 1, latency 3 gives readAt 6, and four samples are read from
    // 6, 7, 0 and 1.
    int readAt = writePosition - latency;
    if (readAt < 0)
        readAt += length;
    const int first = std::min (numSamples, length - readAt);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* delay = ring.getReadPointer (ch);
        float* dry = aligned.getWritePointer (ch);
        std::copy (delay + readAt, delay + readAt + first, dry);
        std::copy (delay, delay + (numSamples - first), dry + first);
    }
}

void DryDelay::advance (int numSamples) noexcept { writePosition = (writePosition + numSamples) % length; }
