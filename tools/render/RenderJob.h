#pragma once

#include "RenderOptions.h"
#include "RenderReport.h"

/** One run of brevalon-render: reads the input (or makes the demo signal), applies the settings,
    renders through the built-in processor or a hosted bundle, writes the output and the optional
    plot through temporary files, and fills the report. On any failure it returns a one-line
    error and leaves no output file behind. Message thread. */
class RenderJob
{
public:
    explicit RenderJob (RenderOptions options, juce::File workingFolder = juce::File::getCurrentWorkingDirectory());

    juce::String run (RenderReport& report);

    /** --write-demo: the demo signal as a 32-bit float WAV, through a temporary file. */
    juce::String writeDemo();

    /** Text for --list-parameters and --list-presets; empty options print nothing. */
    juce::String listings();

private:
    RenderOptions options;
    juce::File workingFolder;
};
