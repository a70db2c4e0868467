#pragma once

#include "render/DemoSignal.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The command line of brevalon-render, parsed. Relative paths resolve against the working folder. */
struct RenderOptions
{
    enum class SampleFormat
    {
        float32,
        int24
    };

    juce::Array<juce::File> inputs; // files or folders of files; empty: the built-in signal
    juce::File output; // a file, or with outputIsFolder a folder; empty: beside each input
    bool outputIsFolder = false;
    juce::File plot; // empty: no picture; with plotIsFolder one per input in that folder
    bool plotIsFolder = false;
    juce::File delta; // --delta: empty none; with deltaIsFolder one per input in that folder
    bool deltaIsFolder = false;
    juce::File plugin; // empty: the built-in processor
    juce::File demoOutput; // --write-demo: only write the built-in signal there
    DemoSignal::Kind demo = DemoSignal::Kind::drums; // --demo: the built-in signal without inputs
    juce::String preset;
    juce::File presetFile;
    juce::StringArray assignments; // "id=value", applied in order after any preset
    SampleFormat format = SampleFormat::float32;
    int blockSize = 512;
    bool tail = true; // append the plug-in's tail after the input
    std::optional<double> targetLufs; // --target-lufs: integrated loudness to reach, LUFS
    std::optional<double> maxTruePeakDb; // --max-true-peak: dBTP the output must not exceed
    bool json = false;
    bool showProgress = true;
    bool help = false;
    bool listParameters = false;
    bool listPresets = false;

    static constexpr double targetToleranceLu = 0.1;

    /** Empty on success, else a one-line error. Looks at the file system only to tell folders
        from files. */
    static juce::String parse (const juce::StringArray& args, const juce::File& workingFolder, RenderOptions& result);

    static juce::String usage();

    /** The one input this render reads (empty: the built-in signal); for a single render. */
    juce::File input() const { return inputs.isEmpty() ? juce::File() : inputs.getFirst(); }

    /** The output file a single render writes: the given file; in the given folder, or beside the
        input, "<input>-brevalon.wav"; "brevalon-demo.wav" for the built-in signal. */
    juce::File resolvedOutput (const juce::File& workingFolder) const;
    /** The plot and the delta a single render writes; empty when not asked for. */
    juce::File resolvedPlot() const;
    juce::File resolvedDelta() const;

private:
    juce::String outputStem() const;
};
