#pragma once

#include "dsp/EnergyWindow.h"

/** The level-matching gain: the inverse of the loudness the plug-in adds, from K-weighted energy
    over sliding three-second windows of its input and of its output (before this gain).

    After a change of the processing (restart()), the windows start afresh and for three seconds
    the gain follows the ratio measured so far at once, corrected so that those three seconds as
    a whole come out as loud as the input (the first hops, heard before much was measured, are
    made up for over the rest: a fraction of a decibel). After that it moves at most
    `settledDecibelsPerSecond`, so that the music's own changes (a tone burst, a quiet bridge)
    never make it pump. Switched off, it returns to unity over about 20 ms.

    Audio thread only; never allocates, locks or logs. */
class LevelMatcher
{
public:
    static constexpr double settledDecibelsPerSecond = 1.0;
    static constexpr double settlingDecibelsPerSecond = 2000.0;
    static constexpr double largestMakeUpDecibels = 1.5; // how far the correction may take the gain from the ratio
    static constexpr double offDecibelsPerSecond = 600.0;
    static constexpr double largestCorrectionDecibels = 24.0;
    static constexpr int firstEstimateHops = 1; // the first estimate comes after one hop

    // Below -70 LUFS (the standard's absolute gate) a window holds too little to compare.
    static constexpr double gateEnergy = 1.1724653045822963e-7;

    /** `hopSeconds`: the length of one hop of energies. */
    void prepare (double hopSeconds) noexcept;

    /** Unity gain, nothing measured. */
    void reset() noexcept;

    /** The processing changed: measure afresh and settle fast. */
    void restart() noexcept;

    /** One hop of input and output energies; moves the gain towards its target by one hop's worth,
        or towards unity when `enabled` is false. */
    void addHop (double inputEnergy, double outputEnergy, bool enabled) noexcept;

    double getGainDecibels() const noexcept { return gainDecibels; }

private:
    EnergyWindow input, output;
    double hopSeconds = 0.01;
    double gainDecibels = 0.0;
    double targetDecibels = 0.0;
    int hopsSinceRestart = 0;
    // Since the restart: input, output before and after this gain (energies summed over hops).
    double inputSinceRestart = 0.0, outputSinceRestart = 0.0, matchedSinceRestart = 0.0;
};
