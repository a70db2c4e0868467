#pragma once

#include <cmath>
#include <cstddef>

/** One second-order section in transposed direct form II, processing float blocks with its
    coefficients and state held as `State` (float or double). Audio thread: allocation-free.

    With float state it computes exactly what juce::dsp::IIR::Filter<float> computes, block-end
    snapping of tiny state values included. With double state it serves filters whose poles sit
    so close to z = 1 that float state would add audible rounding noise; FTZ/DAZ (set by the
    caller for the audio callback) keeps its decaying state out of denormals instead. */
template <typename State>
class Biquad
{
public:
    /** Coefficients normalised to a0 = 1, in the order b0, b1, b2, a1, a2. */
    void setCoefficients (const State* raw) noexcept
    {
        b0 = raw[0];
        b1 = raw[1];
        b2 = raw[2];
        a1 = raw[3];
        a2 = raw[4];
    }

    void reset() noexcept { s1 = s2 = State (0); }

    /** In place or from `input` to `output`; the two may be the same array. Returns false when
        the state overflowed or turned NaN during the block (checked before any snapping, which
        would hide a NaN): the output is then garbage and the owner must reset. */
    bool process (const float* input, float* output, int numSamples) noexcept
    {
        State l1 = s1, l2 = s2;
        for (int i = 0; i < numSamples; ++i)
        {
            const State x = static_cast<State> (input[i]);
            const State y = (x * b0) + l1;
            output[i] = static_cast<float> (y);
            l1 = (x * b1) - (y * a1) + l2;
            l2 = (x * b2) - (y * a2);
        }

        const bool finite = std::isfinite (l1) && std::isfinite (l2);

        if constexpr (sizeof (State) == sizeof (float))
        {
            snapToZero (l1);
            snapToZero (l2);
        }

        s1 = l1;
        s2 = l2;
        return finite;
    }

private:
    // JUCE's guard against denormal state in float filters, about 160 dB down.
    static void snapToZero (State& x) noexcept
    {
        if (! (x < State (-1.0e-8f) || x > State (1.0e-8f)))
            x = State (0);
    }

    State b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    State s1 = 0, s2 = 0;
};
