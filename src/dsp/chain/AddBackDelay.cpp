/*
 * Holds the low add-back over an oversampled path's sub-samples and delays it. prepare() sets the
 * delay and sizes the history, and hold() writes the history first, then the new held values.
 */
#include "dsp/chain/AddBackDelay.h"

#include <algorithm>

void AddBackDelay::prepare (int upLatency, int factor)
{
    // upLatency 20 at factor 4 gives 20 - 3 / 2 = 19 samples; factor 1 gives 0.
    delay = factor > 1 ? std::max (0, upLatency - (factor - 1) / 2) : 0;
    for (auto& channel : history)
        channel.assign (static_cast<size_t> (delay), 0.0f);
}

void AddBackDelay::reset() noexcept
{
    for (auto& channel : history)
        std::fill (channel.begin(), channel.end(), 0.0f);
}

void AddBackDelay::hold (int channel, const float* addBack, int numSamples, int factor, float* held) noexcept
{
    auto& past = history[static_cast<size_t> (channel)];
    std::copy (past.begin(), past.end(), held);
    for (int i = 0; i < numSamples; ++i)
        for (int f = 0; f < factor; ++f)
            held[delay + i * factor + f] = addBack[i];
    // The last `delay` held values become the history for the next block.
    std::copy_n (held + numSamples * factor, delay, past.begin());
}
