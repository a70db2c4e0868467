#pragma once

#include "render/RenderJob.h"

#include <vector>

/** Every render of one brevalon-render command line: the inputs given (a folder stands for the
    WAV and AIFF files in it), each rendered by its own RenderJob under one progress bar. An input
    that fails is reported and the others still render; the summary table, the JSON and the exit
    status cover all of them. Message thread. */
class RenderBatch
{
public:
    explicit RenderBatch (RenderOptions options, juce::File workingFolder = juce::File::getCurrentWorkingDirectory());

    struct Outcome
    {
        juce::File input; // empty: the built-in signal
        RenderReport report; // filled when the render succeeded
        juce::String error; // empty when the render succeeded
    };

    /** Several inputs or a folder: the summary table and the JSON list stand for the reports. */
    bool isBatch() const noexcept { return batch; }

    /** Renders every input; each failure goes to onFailure as a one-line message as it happens. */
    void run (const std::function<void (const juce::String&)>& onFailure);

    const std::vector<Outcome>& getOutcomes() const noexcept { return outcomes; }

    /** 0 all rendered within the limits, 1 some render failed, 3 all rendered but some true peak
        above --max-true-peak. */
    int exitStatus() const;

    /** One row per input: loudness in and out, true peak, loudness range, gain and the result. */
    juce::String summaryTable() const;

    /** {"renders": [report or {input, error}, ...], "rendered", "failed", "truePeakExceeded"}. */
    juce::String toJson() const;

    static constexpr int statusFailed = 1;
    static constexpr int statusTruePeakExceeded = 3;

private:
    /** The inputs to render, folders expanded; a folder without audio files becomes a failure. */
    std::vector<Outcome> plan() const;
    juce::String displayName (const Outcome& outcome) const;

    RenderOptions options;
    juce::File workingFolder;
    bool batch = false;
    std::vector<Outcome> outcomes;
};
