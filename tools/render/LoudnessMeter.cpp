/*
 * Wraps one libebur128 state. The constructor opens it for integrated loudness, loudness range and
 * both peak modes. add interleaves each block into a reused vector and passes it to the library,
 * and getFigures reads the results and converts them to Figures. If ebur128_init returns null, add
 * ignores blocks and getFigures returns the defaults.
 */
#include "render/LoudnessMeter.h"

#include <cmath>

void LoudnessMeter::Deleter::operator() (ebur128_state* s) const
{
    // ebur128_destroy takes the address of the pointer and frees the state behind it.
    ebur128_destroy (&s);
}

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate) :
    state (ebur128_init (static_cast<unsigned int> (numChannels),
                         static_cast<unsigned long> (std::lround (sampleRate)),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK)),
    channels (numChannels)
{
    // A mono file is one loudspeaker: the left-channel weighting of 1.0 is what BS.1770 gives it.
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (state == nullptr || numSamples <= 0)
        return;

    // Resizing to a smaller count keeps the vector's capacity, so allocation happens only when a
    // block is longer than any before.
    interleaved.resize (static_cast<size_t> (numSamples * channels));
    for (int ch = 0; ch < channels; ++ch)
    {
        // A block with fewer channels than the meter repeats its last channel: a mono block into a
        // stereo meter counts channel 0 twice.
        const auto* source = block.getReadPointer (std::min (ch, block.getNumChannels() - 1));
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i * channels + ch)] = source[i];
    }
    ebur128_add_frames_float (state.get(), interleaved.data(), static_cast<size_t> (numSamples));
}

LoudnessMeter::Figures LoudnessMeter::getFigures() const
{
    Figures figures;
    if (state == nullptr)
        return figures;

    double samplePeak = 0.0, truePeak = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double value = 0.0;
        if (ebur128_sample_peak (state.get(), static_cast<unsigned int> (ch), &value) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, value);
        // Both peaks take the highest linear value over all channels before the conversion to
        // decibels.
        if (ebur128_true_peak (state.get(), static_cast<unsigned int> (ch), &value) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, value);
    }

    const auto toDb = [] (double gain)
    { return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity(); };
    figures.samplePeakDb = toDb (samplePeak);
    figures.truePeakDb = toDb (truePeak);

    double loudness = -std::numeric_limits<double>::infinity();
    // A failed or non-finite result keeps the -inf default.
    if (ebur128_loudness_global (state.get(), &loudness) == EBUR128_SUCCESS && std::isfinite (loudness))
        figures.integratedLufs = loudness;

    double shortTerm = 0.0;
    if (ebur128_loudness_shortterm (state.get(), &shortTerm) == EBUR128_SUCCESS && std::isfinite (shortTerm))
        figures.shortTermLufs = shortTerm;

    double range = 0.0;
    // The range is requested only when the integrated loudness is finite; otherwise it stays NaN.
    if (std::isfinite (figures.integratedLufs) && ebur128_loudness_range (state.get(), &range) == EBUR128_SUCCESS && std::isfinite (range))
        figures.loudnessRangeLu = range;
    return figures;
}
