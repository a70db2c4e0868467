#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Spectral figures of steady test signals. Everything is windowed with the 4-term
    Blackman-Harris window, whose side lobes lie 92 dB down, so that a component 90 dB below its
    neighbour still shows. */
namespace Spectrum
{
/** The window's main lobe reaches this many bins (of the unpadded length) to either side. */
inline constexpr double mainLobeBins = 4.0;

inline std::vector<double> blackmanHarris (size_t length)
{
    std::vector<double> w (length);
    const double step = juce::MathConstants<double>::twoPi / static_cast<double> (length);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = step * static_cast<double> (i);
        w[i] = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
    }
    return w;
}

/** Complex amplitude of the component at exactly `frequency` (Hz) in s[from, from + length):
    the windowed transform at that one frequency, scaled so that a sine of amplitude a reads a
    (its phase relative to `from`). Any frequency, on the bin grid or not. */
inline std::complex<double> toneAt (const std::vector<float>& s, size_t from, size_t length, double frequency, double sampleRate)
{
    const auto w = blackmanHarris (length);
    const double step = -juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;
    double weight = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        sum += w[i] * static_cast<double> (s[from + i]) * std::polar (1.0, step * static_cast<double> (i));
        weight += w[i];
    }
    return sum * (2.0 / weight);
}

/** Gain in dB of the component at `frequency` from `input` to `output`, both read over
    [from, from + length). A steady tone's magnitude does not depend on where the window sits, so
    the output needs no alignment for latency. */
inline double gainDb (const std::vector<float>& input, const std::vector<float>& output, size_t from, size_t length, double frequency, double sampleRate)
{
    return 20.0 * std::log10 (std::abs (toneAt (output, from, length, frequency, sampleRate)) / std::abs (toneAt (input, from, length, frequency, sampleRate)));
}

/** The strongest component of s[from, from + 2^fftOrder) between `lowest` and `highest` Hz
    that is not the fundamental `f0` nor one of its harmonics k f0 below half the sample rate, in
    dB relative to the fundamental: what aliasing folds into the band. Harmonics above half the
    rate fold back off the harmonic grid and count. Zero-padded to twice the length, so a
    component between bins loses at most a fraction of a dB. */
inline double worstNonHarmonicDb (const std::vector<float>& s, size_t from, int fftOrder, double f0, double sampleRate, double lowest, double highest)
{
    const size_t length = size_t { 1 } << fftOrder;
    const size_t padded = 2 * length;
    const auto w = blackmanHarris (length);

    std::vector<float> data (2 * padded, 0.0f);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<float> (w[i] * static_cast<double> (s[from + i]));

    juce::dsp::FFT fft (fftOrder + 1);
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    const double binHz = sampleRate / static_cast<double> (padded);
    // A component's main lobe plus a little room, so that no harmonic's own skirt is counted.
    const double guardHz = (mainLobeBins + 2.0) * sampleRate / static_cast<double> (length);

    auto nearHarmonic = [&] (double hz)
    {
        for (double h = f0; h < sampleRate / 2.0; h += f0)
            if (std::abs (hz - h) <= guardHz)
                return true;
        return false;
    };

    double fundamental = 0.0, worst = 0.0;
    for (size_t bin = 0; bin <= padded / 2; ++bin)
    {
        const double hz = static_cast<double> (bin) * binHz;
        const double magnitude = data[bin];
        if (std::abs (hz - f0) <= guardHz)
            fundamental = std::max (fundamental, magnitude);
        else if (hz >= lowest && hz <= highest && ! nearHarmonic (hz))
            worst = std::max (worst, magnitude);
    }

    return 20.0 * std::log10 (std::max (worst, 1.0e-30) / std::max (fundamental, 1.0e-30));
}
} // namespace Spectrum
