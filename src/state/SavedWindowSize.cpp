/*
 * Stores the saved editor size in the whole-state tree as two doubles and a flag, and reads it
 * back with a check on each dimension before using it.
 */
#include "state/SavedWindowSize.h"

#include "state/StateKeys.h"

#include <cmath>

void SavedWindowSize::writeInto (juce::ValueTree& state) const
{
    state.setProperty (StateKeys::windowWidth, static_cast<double> (width.load()), nullptr);
    state.setProperty (StateKeys::windowHeight, static_cast<double> (height.load()), nullptr);
    state.setProperty (StateKeys::windowSizeSet, sizeSet.load(), nullptr);
}

void SavedWindowSize::readFrom (const juce::ValueTree& state)
{
    // A missing property defaults to the current value, so a tree without the size keeps the
    // stored one.
    const auto newWidth = static_cast<float> (static_cast<double> (state.getProperty (StateKeys::windowWidth, static_cast<double> (width.load()))));
    const auto newHeight = static_cast<float> (static_cast<double> (state.getProperty (StateKeys::windowHeight, static_cast<double> (height.load()))));
    const bool newSizeSet = state.getProperty (StateKeys::windowSizeSet, sizeSet.load());

    // The editor rounds these to whole pixels, so only finite sizes of a plausible magnitude
    // may get through.
    const auto usable = [] (float size)
    { return std::isfinite (size) && size > 0.0f && size <= maxDimension; };

    // Both dimensions must pass, or the flag is cleared: a width of 0 or 70000 unsets the size,
    // yet the stored width and height stay as they were.
    if (newSizeSet && usable (newWidth) && usable (newHeight))
        set (newWidth, newHeight);
    else
        clearSet();
}
