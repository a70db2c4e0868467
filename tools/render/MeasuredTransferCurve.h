#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The static level curve of a processor's current settings: a 1 kHz tone whose level rises
    slowly from -36 to +6 dBFS is rendered through it, and each 20 ms window yields one point,
    input peak against output peak (both dBFS). Measured rather than modelled, so it shows what
    the rendering processor really does, hosted or not. */
class MeasuredTransferCurve
{
public:
    struct Point
    {
        float inputDb;
        float outputDb;
    };

    static constexpr float lowestInputDb = -36.0f;
    static constexpr float highestInputDb = 6.0f;

    /** Prepares and runs processor (message thread); leaves it prepared for numChannels. */
    static std::vector<Point> measure (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize);
};
