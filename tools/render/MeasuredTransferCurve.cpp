/*
 * Builds a rising test tone, renders it through the processor in one offline pass, and compares
 * input and output peaks window by window after the settling lead-in.
 */
#include "render/MeasuredTransferCurve.h"

#include "render/OfflineRenderer.h"

#include <cmath>

std::vector<MeasuredTransferCurve::Point> MeasuredTransferCurve::measure (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    // At 48 kHz: 960-sample windows, a 4800-sample lead-in and a 144000-sample ramp.
    const int window = static_cast<int> (sampleRate * 0.02);
    const int settle = static_cast<int> (sampleRate * 0.1);
    const int rampLength = static_cast<int> (sampleRate * 3.0);
    juce::AudioBuffer<float> tone (numChannels, settle + rampLength);

    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        // During the lead-in the level stays at -36 dBFS so the processor can settle; no window is
        // measured there.
        const double fraction = std::max (0, i - settle) / static_cast<double> (rampLength);
        const double levelDb = lowestInputDb + (highestInputDb - lowestInputDb) * fraction;
        const double value = std::pow (10.0, levelDb / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
            tone.setSample (ch, i, static_cast<float> (value));
    }

    const auto output = OfflineRenderer::renderBuffer (processor, tone, sampleRate, blockSize);

    std::vector<Point> points;
    // Only whole windows are measured: 150 of them at 48 kHz.
    for (int start = settle; start + window <= tone.getNumSamples(); start += window)
    {
        // Every input channel holds the same tone, so channel 0 stands for all of them; the output
        // takes the highest peak over its channels.
        const float in = tone.getMagnitude (0, start, window);
        float out = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            out = std::max (out, output.getMagnitude (ch, start, window));
        // The -120 dB floor turns a silent window into -120 rather than -inf.
        points.push_back ({ juce::Decibels::gainToDecibels (in, -120.0f), juce::Decibels::gainToDecibels (out, -120.0f) });
    }
    return points;
}
