/*
 * Spots NaN and infinity by checking whether every exponent bit of a float is set, a pattern both
 * share, and zeroes such samples channel by channel.
 */
#include "dsp/chain/SignalGuard.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr std::uint32_t exponentBits = 0x7f800000u;
}

bool SignalGuard::isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & exponentBits) == exponentBits;
}

bool SignalGuard::anyNonFinite (const float* data, int numSamples) noexcept
{
    // One pass without a branch per sample, so it vectorises.
    std::uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        found |= static_cast<std::uint32_t> ((bits & exponentBits) == exponentBits);
    }
    return found != 0;
}

bool SignalGuard::mendNonFinite (float* const* channels, int numChannels, int numSamples) noexcept
{
    bool mended = false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* data = channels[ch];
        // The branch-free scan decides first; the slower per-sample pass runs only on a channel
        // that actually holds a bad value, and clean channels are left untouched.
        if (! anyNonFinite (data, numSamples))
            continue;

        mended = true;
        for (int i = 0; i < numSamples; ++i)
            if (isNonFinite (data[i]))
                data[i] = 0.0f;
    }

    return mended;
}
