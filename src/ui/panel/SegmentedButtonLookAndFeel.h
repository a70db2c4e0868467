#pragma once

#include "ui/panel/PanelGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Draws the mode and oversampling segments; the background colour handed in is ignored. The
    owner's palette, power state and size come through styleOfOwner on every call; the owner must
    outlive every button that uses this look. */
class SegmentedButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit SegmentedButtonLookAndFeel (std::function<PanelStyle()> styleOfOwner) :
        style (std::move (styleOfOwner)) {}

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

private:
    std::function<PanelStyle()> style;
};
