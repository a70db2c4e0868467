#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The settings button's gear, kept as SVG text inside the binary: six teeth around a round hole,
    in a 24 by 24 view box. */
namespace GearIcon
{
const char* getSvgText() noexcept;

/** Parses the embedded SVG; null if that yields nothing (the caller then draws a vector gear). */
std::unique_ptr<juce::Drawable> createDrawable();
} // namespace GearIcon
