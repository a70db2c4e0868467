#pragma once

#include "dsp/chain/ChainPath.h"

/** Which path the chain runs and how it crossfades from the old one when a switch moves: the
    decisions alone, without audio, so that every sequence of switches can be tested by itself.

    A new path that was idle starts from silence and first fills (its oversampler, or only its
    true-peak limiter's look-ahead) before the crossfade lets it be heard; a switch back to the
    path a running crossfade came from turns that crossfade round where it is.

    Audio thread, apart from prepare(); nothing allocates. */
class PathSwitcher
{
public:
    /** What of the new path must start afresh before the crossfade to it. */
    enum class Restart
    {
        nothing, // it runs already: the crossfade starts at once
        wholePath, // its oversampler, add-back delay and limiters
        limiterOnly // the same oversampler with the other limiter
    };

    /** `fadeLength` in samples (at least 1); the chain starts on `initial` without a crossfade. */
    void prepare (int fadeLength, ChainPath initial) noexcept;

    /** Ends any crossfade: the active path is all that plays. */
    void reset() noexcept;

    /** Makes `requested` the active path (call only when it differs) and says what of it must
        start afresh; the crossfade waits `wholePathFill` or `limiterFill` samples accordingly. */
    Restart request (ChainPath requested, int wholePathFill, int limiterFill) noexcept;

    /** The new path's weight for each of the next `numSamples` samples, 0 ... 1, while fading. */
    void fadeGains (float* gains, int numSamples) const noexcept;

    /** Past `numSamples` samples: the crossfade ends once it has run its length. */
    void advance (int numSamples) noexcept;

    const ChainPath& active() const noexcept { return activePath; }

    /** The path faded from; the active one when no crossfade runs. */
    const ChainPath& previous() const noexcept { return previousPath; }

    bool isFading() const noexcept { return fading; }

private:
    ChainPath activePath, previousPath;
    int length = 1; // of the ramp, samples
    int delay = 0; // samples the ramp waits while the new path fills
    int position = 0; // samples since the switch
    bool fading = false;
};
