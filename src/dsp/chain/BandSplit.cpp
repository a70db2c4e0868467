#include "dsp/chain/BandSplit.h"

#include <juce_dsp/juce_dsp.h>

void BandSplit::prepare (double sampleRate)
{
    // The DC high-pass is designed and run in double; the band filters keep the float design.
    const auto dc = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, dcCornerHz);
    const auto low = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, lowCornerHz);
    const auto high = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, highCornerHz);

    for (size_t ch = 0; ch < maxChannels; ++ch)
    {
        dcHighPass[ch].setCoefficients (dc->getRawCoefficients());
        lowBand[ch].setCoefficients (low->getRawCoefficients());
        highBand[ch].setCoefficients (high->getRawCoefficients());
    }
    reset();
}

void BandSplit::reset() noexcept
{
    for (auto& filter : dcHighPass)
        filter.reset();
    for (auto* bank : { &lowBand, &highBand })
        for (auto& filter : *bank)
            filter.reset();
}

bool BandSplit::process (int channel, float* u, float* lo, float* hi, int numSamples) noexcept
{
    // Whole blocks per filter keep the recursion state in registers.
    const auto c = static_cast<size_t> (channel);
    bool ok = dcHighPass[c].process (u, u, numSamples);
    ok = lowBand[c].process (u, lo, numSamples) && ok;
    ok = highBand[c].process (u, hi, numSamples) && ok;
    return ok;
}
