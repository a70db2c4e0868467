#pragma once

#include "dsp/BlockMeasurements.h"

#include <atomic>

/** The five meter values the panel shows: input and output level of channels 0 and 1 on a
    -60 ... 0 dB scale, and the clip amount, each 0 ... 1 with its own peak-hold and decay.
    The audio thread is the only writer (once per processed block); any thread may read. */
class MeterValues
{
public:
    /** Peak magnitude to the 0 ... 1 meter scale: -60 dB and below read 0, 0 dB and above 1. */
    static float toMeterValue (float peak) noexcept;

    /** Every value back to 0 (no hold left from audio that is gone). */
    void reset() noexcept;

    /** Audio thread: folds one block's measurements in, with the per-block decay. */
    void publish (const BlockMeasurements& block) noexcept;

    /** A negative channel reads channel 0, a channel above 1 reads channel 1. */
    float getInputLevel (int channel) const noexcept;
    float getOutputLevel (int channel) const noexcept;
    float getClipAmount() const noexcept { return clipAmount.load(); }

    static constexpr float levelDecay = 0.87f; // per processed block
    static constexpr float clipDecay = 0.86f; // per processed block

private:
    static int clampChannel (int channel) noexcept { return channel < 0 ? 0 : (channel > 1 ? 1 : channel); }

    std::atomic<float> inputLevels[2] { 0.0f, 0.0f };
    std::atomic<float> outputLevels[2] { 0.0f, 0.0f };
    std::atomic<float> clipAmount { 0.0f };
};
