/*
 * Turns raw block peaks into 0 ... 1 meter values and folds each block into atomic peak-hold
 * values that decay per block. The audio thread calls publish() once per block and reset() when
 * held values should go; readers load the atomics without locking.
 */
#include "dsp/MeterValues.h"

#include <algorithm>
#include <cmath>

float MeterValues::toMeterValue (float peak) noexcept
{
    // The negated test also catches NaN, so NaN and anything at or below 1e-6 read 0.
    if (! (peak > 0.000001f))
        return 0.0f;

    const float decibels = std::max (20.0f * std::log10 (peak), -72.0f);
    // For example, a peak of 0.5 is about -6.02 dB and reads (53.98 / 60), about 0.90.
    return std::clamp ((decibels + 60.0f) / 60.0f, 0.0f, 1.0f);
}

void MeterValues::reset() noexcept
{
    for (auto& level : inputLevels)
        level.store (0.0f);
    for (auto& level : outputLevels)
        level.store (0.0f);
    clipAmount.store (0.0f);
}

void MeterValues::publish (const BlockMeasurements& block) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        // A value keeps the larger of its decayed hold and the new block's level, so after a drop
        // it falls to about half in five blocks (0.87^5 is about 0.50).
        const float in = std::max (inputLevels[ch].load() * levelDecay, toMeterValue (block.inputPeak[ch]));
        const float out = std::max (outputLevels[ch].load() * levelDecay, toMeterValue (block.outputPeak[ch]));
        inputLevels[ch].exchange (in);
        outputLevels[ch].exchange (out);
    }

    // The floor of 1 keeps an empty block or zero channels from dividing by zero.
    const float denominator = static_cast<float> (std::max (block.numSamples * std::max (block.numInputChannels, 1), 1));
    // An average excess of 1/6 per sample and channel reads full clipping.
    const float ratio = block.clipExcess / denominator * 6.0f;
    // A non-finite excess can only come from a block the chain had to mend; it counts as full clipping.
    const float clipped = ratio >= 0.0f ? std::min (ratio, 1.0f) : (std::isnan (ratio) ? 1.0f : 0.0f);
    clipAmount.exchange (std::max (clipAmount.load() * clipDecay, clipped));
}

float MeterValues::getInputLevel (int channel) const noexcept { return inputLevels[clampChannel (channel)].load(); }

float MeterValues::getOutputLevel (int channel) const noexcept { return outputLevels[clampChannel (channel)].load(); }
