#pragma once

#include "dsp/EnergyWindow.h"

#include <array>

/** The level-matching gain: the inverse of the loudness the plug-in adds, from K-weighted energies
    of its input and of its output (before this gain), hop by hop.

    The ratio is taken over the last three seconds of hops that carry signal (both sides above
    the -70 LUFS gate). A setting change (knob, automation, preset) keeps the hops measured so far
    but, until `capacity` hops have passed since it, takes the ratio over only the hops since the
    change, and never over fewer than `shortestWindowHops`: the estimate follows the new setting
    within half a second, and no single hop ever sets it. Silence does not count towards settling.

    A hop whose input or output energy is far above the recent music's (`outlierRatio`: a burst, a
    single huge sample) is left out of the estimate altogether, with the hops its filters ring
    into, so it moves the gain by almost nothing.

    The gain moves towards the estimate at `settlingDecibelsPerSecond` after a change (at most
    0.12 dB a hop: smooth under automation), at `startingDecibelsPerSecond` from the moment it is
    switched on or starts from nothing measured (after a pause or a reset) until settled, and at `settledDecibelsPerSecond`
    once settled, so that the music's own changes never make it pump. While settling, the first
    hops' mismatch is made up for over the rest of the three seconds (at most
    `largestMakeUpDecibels` away from the ratio), so that those seconds as a whole come out as
    loud as the input. Switched off, it returns to unity over about 20 ms.

    Audio thread only; never allocates, locks or logs. */
class LevelMatcher
{
public:
    static constexpr int capacity = EnergyWindow::capacity; // hops: three seconds, as the read-outs' windows
    static constexpr int shortestWindowHops = 50; // the shortest span the ratio is taken over after a change
    static constexpr int firstEstimateHops = 1; // switched on, the gain moves at once: the first hop heard unmatched is made up for
    static constexpr double settledDecibelsPerSecond = 1.0;
    static constexpr double settlingDecibelsPerSecond = 12.0;
    static constexpr double startingDecibelsPerSecond = 2000.0;
    static constexpr double largestMakeUpDecibels = 1.5;
    static constexpr double offDecibelsPerSecond = 600.0;
    static constexpr double largestCorrectionDecibels = 24.0;
    static constexpr double outlierRatio = 100.0; // energy over the recent music's: 20 dB
    static constexpr int outlierAfterHops = 2; // hops after an outlier left out too: the filters' ringing

    // Below -70 LUFS (the standard's absolute gate) a hop holds too little to compare.
    static constexpr double gateEnergy = 1.1724653045822963e-7;

    /** `hopSeconds`: the length of one hop of energies. */
    void prepare (double hopSeconds) noexcept;

    /** Unity gain, nothing measured. */
    void reset() noexcept;

    /** A setting changed: what the output measured so far gives way to what follows. */
    void restart() noexcept;

    /** One hop of input and output energies; moves the gain towards its target by one hop's worth,
        or towards unity when `enabled` is false. */
    void addHop (double inputEnergy, double outputEnergy, bool enabled) noexcept;

    double getGainDecibels() const noexcept { return gainDecibels; }

private:
    /** Whether a hop is far louder than the music measured lately, on either side. */
    bool isOutlier (double inputEnergy, double outputEnergy) const noexcept;

    /** Input and output energies summed over the newest `hops` hops of the ring. */
    void sumNewest (int hops, double& inputSum, double& outputSum) const noexcept;

    double hopSeconds = 0.01;
    double gainDecibels = 0.0;
    double targetDecibels = 0.0;

    // The accepted hops with signal, newest at position - 1.
    std::array<double, capacity> inputHops {}, outputHops {};
    int position = 0;
    int filled = 0;

    int hopsSinceChange = 0; // accepted hops with signal since the last change or reset, at most capacity
    bool catchingUp = true; // switched on or reset, and no setting changed since: at the starting rate until settled
    bool wasEnabled = false;

    // The recent music's energy per hop on each side (a mean over about three seconds of hops
    // with signal, each counted at most `outlierRatio` times it), and how many hops it holds.
    // Setting changes leave it alone: a change moves the output by far less than the ratio.
    double typicalInput = 0.0, typicalOutput = 0.0;
    int typicalHops = 0;
    int hopsSinceOutlier = outlierAfterHops + 1;

    // Since the last change: input, output before and after this gain (energies summed over hops).
    double inputSinceChange = 0.0, outputSinceChange = 0.0, matchedSinceChange = 0.0;
};
