/*
 * Measures loudness around the chain and applies the level-matching gain. measureInput() must run
 * before processOutput() on the same block. It weighs the input and stores the hops that block
 * completes. processOutput() weighs the output, and the match reference when there is one, and
 * pairs the n-th output hop with the n-th input hop before feeding the matcher. It then ramps the
 * gain across the block, holds the true peak and publishes the read-outs. `running` is decided
 * once per block in measureInput() and gates both calls.
 */
#include "dsp/LoudnessMonitor.h"

#include <algorithm>
#include <cmath>

void LoudnessMonitor::prepare (double sampleRate, int maximumBlockSize)
{
    inputWeighting.prepare (sampleRate);
    outputWeighting.prepare (sampleRate);
    matcher.prepare (KWeightedEnergy::hopSeconds);
    truePeakMeter.prepare (sampleRate, maximumBlockSize);

    // Room for the hops of a block four times the prepared size; a longer one reuses its last.
    inputHops.assign (static_cast<size_t> (4 * std::max (maximumBlockSize, 1) / inputWeighting.getHopLength() + 2), 0.0);
    referenceHops.assign (inputHops.size(), 0.0);
    referenceWeighting.prepare (sampleRate);
    reset();
}

void LoudnessMonitor::reset() noexcept
{
    inputWeighting.reset();
    outputWeighting.reset();
    referenceWeighting.reset();
    referenceRunning = false;
    numReferenceHops = 0;
    // The first block after a reset then skips matcher.restart(), because the matcher has nothing
    // to discard.
    justReset = true;
    inputWindow.clear();
    outputWindow.clear();
    matcher.reset();
    truePeakMeter.reset();
    numInputHops = nextInputHop = 0;
    lastInputHop = 0.0;
    running = false;
    appliedGain = 1.0f;
    heldTruePeak = 0.0f;
}

float LoudnessMonitor::toLufs (double energy) noexcept
{
    // Written as a negated comparison so that NaN, zero and negative energies also read as
    // nothing.
    if (! (energy > 1.0e-20))
        return LoudnessReadouts::nothing;
    // -0.691 is the BS.1770 offset. Very small energies are clamped at the read-outs' floor.
    return static_cast<float> (std::max (-0.691 + 10.0 * std::log10 (energy), static_cast<double> (LoudnessReadouts::nothing)));
}

void LoudnessMonitor::measureInput (const float* const* channels, int numChannels, int numSamples, bool levelMatch, bool processingChanged, const LoudnessReadouts& readouts) noexcept
{
    levelMatchOn = levelMatch;
    // Staying on while the gain is away from unity lets it ramp home after level matching is
    // switched off.
    const bool wanted = levelMatch || readouts.isViewed() || matcher.getGainDecibels() != 0.0;

    // What was measured before a pause belongs to other audio (the gain is at unity then).
    if (wanted && ! running)
        reset();
    running = wanted;
    // Cleared every block, even when not running, so processOutput() never reads a stale block's
    // hops.
    numInputHops = nextInputHop = 0;

    if (! running)
        return;

    if (processingChanged && ! justReset)
        matcher.restart();
    justReset = false;

    const int capacity = static_cast<int> (inputHops.size());
    inputWeighting.process (channels, numChannels, numSamples, [this, capacity] (double energy) noexcept
                            {
                                inputWindow.push (energy);
                                if (numInputHops < capacity)
                                    inputHops[static_cast<size_t> (numInputHops++)] = energy;
                                lastInputHop = energy; });
}

void LoudnessMonitor::processOutput (float* const* channels, int numChannels, int numSamples, LoudnessReadouts& readouts, const float* const* matchReference) noexcept
{
    if (! running)
        return;

    numReferenceHops = 0;
    if (matchReference != nullptr)
    {
        if (! referenceRunning)
            referenceWeighting = outputWeighting;
        const int capacity = static_cast<int> (referenceHops.size());
        referenceWeighting.process (matchReference, numChannels, numSamples, [this, capacity] (double energy) noexcept
                                    {
                                        if (numReferenceHops < capacity)
                                            referenceHops[static_cast<size_t> (numReferenceHops++)] = energy; });
    }
    referenceRunning = matchReference != nullptr;

    int hop = 0;
    outputWeighting.process (channels, numChannels, numSamples, [this, &hop] (double energy) noexcept
                             {
                                 outputWindow.push (energy);
                                 const double input = nextInputHop < numInputHops ? inputHops[static_cast<size_t> (nextInputHop++)] : lastInputHop;
                                 // The reference hop with the same index as this output hop, or
                                 // its last one if it completed fewer.
                                 const double compared = referenceRunning && numReferenceHops > 0 ? referenceHops[static_cast<size_t> (std::min (hop, numReferenceHops - 1))] : energy;
                                 ++hop;
                                 matcher.addHop (input, compared, levelMatchOn); });

    // The gain moves by at most a few decibels within a block: a straight ramp from where the
    // last block ended.
    const float gainDb = static_cast<float> (matcher.getGainDecibels());
    const float endGain = std::pow (10.0f, gainDb / 20.0f);
    // Skips the multiply only when both ends of the ramp are unity.
    if (appliedGain != 1.0f || endGain != 1.0f)
    {
        const float step = numSamples > 0 ? (endGain - appliedGain) / static_cast<float> (numSamples) : 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* x = channels[ch];
            for (int j = 0; j < numSamples; ++j)
                x[j] *= appliedGain + step * static_cast<float> (j + 1);
        }
    }
    appliedGain = endGain;

    if (readouts.takeTruePeakReset())
        heldTruePeak = 0.0f;
    // The peak is measured after the gain, and only while viewed. It is held as a maximum until a
    // reset is requested.
    if (readouts.isViewed())
        heldTruePeak = std::max (heldTruePeak, truePeakMeter.process (channels, numChannels, numSamples));

    const float truePeakDb = heldTruePeak > 0.0f ? std::max (20.0f * std::log10 (heldTruePeak), LoudnessReadouts::nothing) : LoudnessReadouts::nothing;
    const float outputLufs = toLufs (outputWindow.shortTermEnergy());
    // The output window measured the signal before this gain, so the gain's decibels are added to
    // report what is heard. A reading at the floor stays at the floor.
    readouts.publish (toLufs (inputWindow.shortTermEnergy()), outputLufs <= LoudnessReadouts::nothing ? outputLufs : outputLufs + gainDb, truePeakDb, gainDb);
}
