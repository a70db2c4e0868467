#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar (bool enabled) :
    active (enabled && stderrIsTerminal()) {}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::stderrIsTerminal() { return isatty (STDERR_FILENO) != 0; }

void ProgressBar::update (double fraction)
{
    if (! active)
        return;

    const int percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));
    if (percent == lastPercent)
        return;
    lastPercent = percent;

    constexpr int width = 40;
    const int filled = percent * width / 100;
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    if (! active)
        return;
    // Clear the line so the report starts on a clean one.
    std::fprintf (stderr, "\r%60s\r", "");
    std::fflush (stderr);
    active = false;
}
