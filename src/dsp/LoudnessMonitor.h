#pragma once

#include "dsp/EnergyWindow.h"
#include "dsp/KWeightedEnergy.h"
#include "dsp/LevelMatcher.h"
#include "dsp/LoudnessReadouts.h"
#include "dsp/TruePeakMeter.h"

#include <vector>

/** Around the chain: measures the input before it and the output after it (K-weighted hops,
    three-second windows, the output's true peak), applies the level-matching gain to the output
    and publishes the read-outs.

    Runs only while the read-outs are viewed, level matching is on, or its gain is still on its
    way back to unity; otherwise both calls return at once. Starting again after a pause, it
    forgets what it measured before.

    prepare() allocates (message or host setup thread); the rest runs on the audio thread, never
    allocating, locking or logging. */
class LoudnessMonitor
{
public:
    static constexpr int maxChannels = 2;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Before the chain: the input block. `levelMatch` is the switch's state for this block;
        `processingChanged` says that any setting moved since the last block (the level-matching
        windows then start afresh). */
    void measureInput (const float* const* channels, int numChannels, int numSamples, bool levelMatch, bool processingChanged, const LoudnessReadouts& readouts) noexcept;

    /** After the chain, on the same block: measures, applies the level-matching gain in place,
        and publishes the read-outs. `matchReference`, when not null, is what level matching
        compares with the input instead of the output (the output as it would be with the delta
        off, while the delta plays): the delta then gets the gain the wet signal gets. */
    void processOutput (float* const* channels, int numChannels, int numSamples, LoudnessReadouts& readouts, const float* const* matchReference = nullptr) noexcept;

private:
    static float toLufs (double energy) noexcept;

    KWeightedEnergy inputWeighting, outputWeighting;
    // Weighs the match reference while there is one; until then the output is the reference, so
    // it takes the output's weighting state (filters and hop position) when it starts.
    KWeightedEnergy referenceWeighting;
    bool referenceRunning = false;
    EnergyWindow inputWindow, outputWindow; // for the read-outs; never restarted by setting changes
    LevelMatcher matcher;
    TruePeakMeter truePeakMeter;

    // The input hops a block completed, handed to the output side of the same block: both
    // weightings start together and see blocks of the same length, so their hops line up.
    std::vector<double> inputHops;
    int numInputHops = 0;
    int nextInputHop = 0;
    double lastInputHop = 0.0;
    std::vector<double> referenceHops; // the reference's hops of the block, the same room as inputHops
    int numReferenceHops = 0;
    bool justReset = false; // nothing measured since the last reset: a setting change has nothing to discard

    bool running = false;
    bool levelMatchOn = false;
    float appliedGain = 1.0f; // linear, at the end of the last block
    float heldTruePeak = 0.0f; // linear
};
