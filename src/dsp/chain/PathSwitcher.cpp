#include "dsp/chain/PathSwitcher.h"

#include <algorithm>
#include <utility>

void PathSwitcher::prepare (int fadeLength, ChainPath initial) noexcept
{
    length = std::max (1, fadeLength);
    activePath = initial;
    reset();
}

void PathSwitcher::reset() noexcept
{
    previousPath = activePath;
    fading = false;
    position = 0;
}

PathSwitcher::Restart PathSwitcher::request (ChainPath requested, int wholePathFill, int limiterFill) noexcept
{
    if (fading && requested == previousPath)
    {
        // Back to where the running crossfade came from: it turns round where it is.
        const int done = std::clamp (position - delay, 0, length);
        std::swap (previousPath, activePath);
        delay = 0;
        position = length - done;
        return Restart::nothing;
    }

    const bool inUse = requested.oversampling == activePath.oversampling || (fading && requested.oversampling == previousPath.oversampling);

    // A third path while a crossfade runs: the new one fades in from whichever of the two is
    // louder now (a step only for switches less than a crossfade apart).
    if (! fading || position - delay >= length / 2)
        previousPath = activePath;

    const auto sameLimiter = [&requested] (const ChainPath& p)
    { return p.oversampling == requested.oversampling && p.truePeak == requested.truePeak; };
    const bool limiterInUse = sameLimiter (activePath) || (fading && sameLimiter (previousPath));

    activePath = requested;
    fading = true;
    position = 0;
    delay = 0;

    if (! inUse && requested.oversampling > 0)
    {
        // Whatever this path held from its last use is stale; it fills with the present signal
        // before the crossfade lets it be heard.
        delay = wholePathFill;
        return Restart::wholePath;
    }

    if (! limiterInUse)
    {
        // The same oversampler with the other limiter: only the limiter starts afresh, and a
        // true-peak limiter first fills its look-ahead.
        delay = limiterFill;
        return Restart::limiterOnly;
    }

    return Restart::nothing;
}

void PathSwitcher::fadeGains (float* gains, int numSamples) const noexcept
{
    for (int j = 0; j < numSamples; ++j)
        gains[j] = std::clamp (static_cast<float> (position + j + 1 - delay) / static_cast<float> (length), 0.0f, 1.0f);
}

void PathSwitcher::advance (int numSamples) noexcept
{
    if (! fading)
        return;

    position += numSamples;
    if (position >= delay + length)
    {
        fading = false;
        previousPath = activePath;
    }
}
