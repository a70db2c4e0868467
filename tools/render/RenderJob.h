#pragma once

#include "render/RenderOptions.h"
#include "render/RenderReport.h"

#include <functional>

/** One input's render in brevalon-render: reads the input (or makes the built-in signal), applies
    the settings, renders through the built-in processor or a hosted bundle, writes the output, the
    optional delta and plot through temporary files, and fills the report. With a loudness target
    it renders again at other input gains, from the input decoded once, until the output meets the
    target. On any failure it returns a one-line error and leaves no output file behind. A true
    peak above --max-true-peak is not a failure here: the report tells (truePeakExceeded).
    Message thread. */
class RenderJob
{
public:
    /** Fraction of this job done, 0 ... 1. */
    using Progress = std::function<void (double)>;

    explicit RenderJob (RenderOptions options, juce::File workingFolder = juce::File::getCurrentWorkingDirectory());

    /** Renders options.input() (the built-in signal when empty). */
    juce::String run (RenderReport& report, const Progress& progress = {});

    /** --write-demo: the built-in signal as a 32-bit float WAV, through a temporary file. */
    juce::String writeDemo();

    /** Text for --list-parameters and --list-presets; empty options print nothing. */
    juce::String listings();

private:
    RenderOptions options;
    juce::File workingFolder;
};
