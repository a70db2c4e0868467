#pragma once

#include "render/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What one render did, for the terminal or as JSON. */
struct RenderReport
{
    juce::String inputName; // file path, or the built-in signal's description
    juce::String outputPath;
    juce::String plotPath; // empty when no plot was drawn
    juce::String deltaPath; // empty when no delta was written
    juce::String processor; // "built-in" or the hosted bundle with its format
    juce::String preset; // factory name, preset file path or empty
    juce::StringArray settings; // "id = value" for every parameter
    juce::NamedValueSet settingValues; // by ID: numbers in their own units, choice names, bools
    juce::Array<juce::var> hostParameters; // {id, name, normalised}: the values as hosts automate them
    juce::String outputFormat; // "32-bit float" or "24-bit"
    double sampleRate = 0.0; // Hz
    int numChannels = 0;
    juce::int64 lengthInSamples = 0; // the input's length
    juce::int64 tailSamples = 0; // appended after the input: the plug-in's tail, or 0 with --no-tail
    bool tailRequested = true; // false with --no-tail
    LoudnessMeter::Figures in, out;
    juce::String oversampling;
    int latencySamples = 0;
    double totalSeconds = 0.0; // reading, processing, measuring and writing, all renders
    double processSeconds = 0.0; // inside the processor's processBlock alone, all renders

    /** Set with --target-lufs: what was asked, the input gain found and the renders it took. */
    struct Target
    {
        double lufs = 0.0;
        double inputGainDb = 0.0;
        int renders = 0;
    };
    std::optional<Target> target;
    std::optional<double> maxTruePeakDb; // --max-true-peak, dBTP

    double lengthSeconds() const { return sampleRate > 0.0 ? static_cast<double> (lengthInSamples) / sampleRate : 0.0; }
    juce::int64 outputLengthInSamples() const { return lengthInSamples + tailSamples; }
    double outputLengthSeconds() const { return sampleRate > 0.0 ? static_cast<double> (outputLengthInSamples()) / sampleRate : 0.0; }
    /** Integrated loudness of the output minus that of the input, LU; NaN when either is -inf. */
    double loudnessGained() const;
    /** True when --max-true-peak was given and the output's true peak lies above it. */
    bool truePeakExceeded() const;
    /** The one-line complaint for truePeakExceeded(); empty otherwise. */
    juce::String truePeakComplaint() const;

    juce::String toText() const;
    juce::var toVar() const;
    juce::String toJson() const;
};
