#pragma once

#include <juce_core/juce_core.h>

/** The command line of brevalon-render, parsed. Relative paths resolve against the working folder. */
struct RenderOptions
{
    enum class SampleFormat
    {
        float32,
        int24
    };

    juce::File input; // empty: the built-in demo signal
    juce::File output; // empty: derived from the input's name
    juce::File plot; // empty: no picture
    juce::File plugin; // empty: the built-in processor
    juce::File demoOutput; // --write-demo: only write the demo signal there
    juce::String preset;
    juce::File presetFile;
    juce::StringArray assignments; // "id=value", applied in order after any preset
    SampleFormat format = SampleFormat::float32;
    int blockSize = 512;
    bool json = false;
    bool showProgress = true;
    bool help = false;
    bool listParameters = false;
    bool listPresets = false;

    /** Empty on success, else a one-line error. */
    static juce::String parse (const juce::StringArray& args, const juce::File& workingFolder, RenderOptions& result);

    static juce::String usage();

    /** The output file this render writes: the given one, or "<input>-brevalon.wav" beside the
        input, or "brevalon-demo.wav" in the working folder for the demo signal. */
    juce::File resolvedOutput (const juce::File& workingFolder) const;
};
