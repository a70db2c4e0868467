#pragma once

#include "render/MeasuredTransferCurve.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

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

    /** What a render with a loudness target aimed at and got. */
    struct Loudness
    {
        double targetLufs;
        double achievedLufs;
        double inputGainDb; // the gain that got there
    };

    /** The line the plot shows for a loudness target, e.g.
        "Loudness target -14.0 LUFS, achieved -14.03 LUFS at input +5.21 dB". */
    static juce::String loudnessCaption (const Loudness& loudness);

    static juce::Image draw (const Envelope& input,
                             const Envelope& output,
                             const std::vector<MeasuredTransferCurve::Point>& curve,
                             const juce::String& title,
                             const juce::String& subtitle,
                             double lengthSeconds,
                             const std::optional<Loudness>& loudness = std::nullopt);

    /** Writes a PNG through a temporary file beside target; false leaves nothing behind. */
    static bool writePng (const juce::Image& image, const juce::File& target);
};
