#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The built-in test material, six seconds of stereo at 48 kHz, the same samples on every call:
    - "drums": three bars of synthesised drums and bass at 120 BPM, dense, with transients that
      reach -0.2 dBFS so that every setting of the clipper has peaks to work on;
    - "chords": electric-piano chords over a soft bass, a quiet phrase answered by a loud one,
      peaking at -1 dBFS: sustained material with a wide loudness range and few sharp peaks. */
class DemoSignal
{
public:
    enum class Kind
    {
        drums,
        chords
    };

    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 6.0;

    static juce::AudioBuffer<float> create (Kind kind = Kind::drums);

    /** "drums" and "chords", in the order of Kind. */
    static juce::StringArray names();
    static std::optional<Kind> fromName (const juce::String& name);
    static juce::String nameOf (Kind kind);
};
