#pragma once

#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

/** What one render did, for the terminal or as JSON. */
struct RenderReport
{
    juce::String inputName; // file path, or "built-in demo signal"
    juce::String outputPath;
    juce::String plotPath; // empty when no plot was drawn
    juce::String processor; // "built-in" or the hosted bundle with its format
    juce::String preset; // factory name, preset file path or empty
    juce::StringArray settings; // "id = value" for every parameter
    juce::NamedValueSet settingValues; // by ID: numbers in their own units, choice names, bools
    juce::Array<juce::var> hostParameters; // {id, name, normalised}: the values as hosts automate them
    juce::String outputFormat; // "32-bit float" or "24-bit"
    double sampleRate = 0.0; // Hz
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    LoudnessMeter::Figures in, out;
    juce::String oversampling;
    int latencySamples = 0;
    double totalSeconds = 0.0; // reading, processing, measuring and writing
    double processSeconds = 0.0; // inside the processor's processBlock alone

    double lengthSeconds() const { return sampleRate > 0.0 ? static_cast<double> (lengthInSamples) / sampleRate : 0.0; }
    /** Integrated loudness of the output minus that of the input, LU; NaN when either is -inf. */
    double loudnessGained() const;

    juce::String toText() const;
    juce::String toJson() const;
};
