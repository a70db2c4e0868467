#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The built-in test material: three bars of synthesised drums and bass at 120 BPM, stereo,
    with transients that reach -0.2 dBFS so that every setting of the clipper has peaks to work on.
    The same samples on every call. */
class DemoSignal
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 6.0;

    static juce::AudioBuffer<float> create();
};
