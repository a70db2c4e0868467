#pragma once

#include <juce_core/juce_core.h>

/** A one-line bar on stderr, redrawn in place; silent unless stderr is a terminal, and drawn only
    once the work has taken longer than a moment, so quick renders leave no trace. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    /** fraction in 0 ... 1; label says what is being done, e.g. "2/5 mix.wav". */
    void update (double fraction, const juce::String& label = {});
    /** Clears the line for a message; the next update draws the bar again. */
    void clear();
    void finish();

    static bool stderrIsTerminal();

private:
    bool active;
    bool drawn = false;
    juce::uint32 startedMs;
    int lastPercent = -1;
    juce::String lastLabel;
    int lastWidth = 0;

    static constexpr juce::uint32 quietMs = 500;
};
