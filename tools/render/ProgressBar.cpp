/*
 * Draws a one-line progress bar on stderr, only when it is enabled and stderr is a terminal.
 * Nothing appears until quietMs has passed, so short renders print nothing. The line is redrawn in
 * place with a carriage return, and only when the percentage or the label changes. finish, which
 * the destructor also calls, erases the line and turns later updates into no-ops.
 */
#include "render/ProgressBar.h"

#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

ProgressBar::ProgressBar (bool enabled) :
    active (enabled && stderrIsTerminal()), startedMs (juce::Time::getMillisecondCounter()) {}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::stderrIsTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (fileno (stderr)) != 0;
#endif
}

void ProgressBar::update (double fraction, const juce::String& label)
{
    // The quiet delay applies only before the first draw.
    if (! active || (! drawn && juce::Time::getMillisecondCounter() - startedMs < quietMs))
        return;

    // The fraction is truncated, so 0.999 shows as 99%. At 50%, 20 of the 40 cells are filled.
    const int percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));
    if (percent == lastPercent && label == lastLabel)
        return;
    lastPercent = percent;
    lastLabel = label;

    constexpr int width = 40;
    const int filled = percent * width / 100;
    juce::String line ("rendering ");
    // A label longer than 40 characters keeps its last 37 after "...", which is 40 in all.
    if (label.isNotEmpty())
        line << (label.length() > 40 ? "..." + label.getLastCharacters (37) : label) << " ";
    line << "[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (".", width - filled) << "] " << juce::String (percent).paddedLeft (' ', 3) << "%";

    // Spaces over whatever a longer previous line left.
    const int length = line.length();
    if (length < lastWidth)
        line << juce::String::repeatedString (" ", lastWidth - length);
    lastWidth = length;
    std::fprintf (stderr, "\r%s", line.toRawUTF8());
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::clear()
{
    if (! active || ! drawn)
        return;
    // Overwrites the line with spaces. Resetting lastPercent to -1 makes the next update redraw
    // even at the same percentage.
    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", lastWidth).toRawUTF8());
    std::fflush (stderr);
    lastPercent = -1;
    lastLabel.clear();
    lastWidth = 0;
}

void ProgressBar::finish()
{
    // Clear the line so the report starts on a clean one.
    clear();
    active = false;
}
