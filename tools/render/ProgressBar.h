#pragma once

#include <juce_core/juce_core.h>

/** A one-line bar on stderr, redrawn in place; silent unless stderr is a terminal. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    /** fraction in 0 ... 1. */
    void update (double fraction);
    void finish();

    static bool stderrIsTerminal();

private:
    bool active;
    int lastPercent = -1;
};
