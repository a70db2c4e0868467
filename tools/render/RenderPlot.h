#pragma once

#include "MeasuredTransferCurve.h"

#include <juce_graphics/juce_graphics.h>

/** The picture of one render: input and output peak envelopes over time, and the measured
    transfer curve of the settings. Drawn in software; needs no display. */
class RenderPlot
{
public:
    /** Collects the largest magnitude across channels in a fixed number of time buckets while the
        audio streams past. */
    class Envelope
    {
    public:
        Envelope (juce::int64 totalSamples, int numBuckets);
        void add (const juce::AudioBuffer<float>& block, int numSamples);
        const std::vector<float>& getPeaks() const noexcept { return peaks; }

    private:
        juce::int64 total;
        juce::int64 position = 0;
        std::vector<float> peaks;
    };

    static constexpr int envelopeBuckets = 900;

    static juce::Image draw (const Envelope& input,
                             const Envelope& output,
                             const std::vector<MeasuredTransferCurve::Point>& curve,
                             const juce::String& title,
                             const juce::String& subtitle,
                             double lengthSeconds);

    /** Writes a PNG through a temporary file beside target; false leaves nothing behind. */
    static bool writePng (const juce::Image& image, const juce::File& target);
};
