#pragma once

#include "dsp/Biquad.h"
#include "dsp/DspChannels.h"

#include <array>

/** The input's DC high-pass and its split into the low and high bands that Low Protect and Edge
    shape around the curve. The bands are side signals, not a crossover: the gained input goes on
    whole, the bands only add to or take from it.

    prepare() on the setup thread; process() on the audio thread, without allocating. */
class BandSplit
{
public:
    static constexpr int maxChannels = DspChannels::maximum;

    /** Below this the input is rumble or offset, kept out of the curve (Hz). */
    static constexpr double dcCornerHz = 18.0;

    /** The low band Low Protect holds back from the curve (low-pass, Hz). */
    static constexpr float lowCornerHz = 150.0f;

    /** The high band Edge pushes into the curve (high-pass, Hz). */
    static constexpr float highCornerHz = 2200.0f;

    void prepare (double sampleRate);
    void reset() noexcept;

    /** High-passes the gained input `u` in place and writes its low and high bands. Returns false
        when a filter's state overflowed: the owner must reset. */
    bool process (int channel, float* u, float* lo, float* hi, int numSamples) noexcept;

private:
    // The 18 Hz high-pass keeps its state in double: in float, its poles so close to z = 1 turn
    // rounding into audible low-frequency wander that the curve then modulates.
    std::array<Biquad<double>, maxChannels> dcHighPass;
    std::array<Biquad<float>, maxChannels> lowBand, highBand;
};
