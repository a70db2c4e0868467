#pragma once

/** Keeps NaN and infinity out of the chain's memory and the host's buffers: a host may hand them
    over, and extreme levels times extreme gains can overflow inside the chain. Checks by bit
    pattern, so it holds under fast-math flags too. Audio thread: no allocation, no state. */
struct SignalGuard
{
    static bool isNonFinite (float x) noexcept;

    /** True when any of the `numSamples` values is NaN or infinite. */
    static bool anyNonFinite (const float* data, int numSamples) noexcept;

    /** Replaces non-finite samples by silence, in place; returns true when it had to. */
    static bool mendNonFinite (float* const* channels, int numChannels, int numSamples) noexcept;
};
