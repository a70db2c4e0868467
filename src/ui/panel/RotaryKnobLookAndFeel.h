#pragma once

#include "ui/panel/PanelGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Draws the panel's knobs; reads the owner's palette, power state and size on every call through
    styleOfOwner, so the look needs nothing else of the panel. The owner must outlive every slider
    that uses this look. */
class RotaryKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RotaryKnobLookAndFeel (std::function<PanelStyle()> styleOfOwner) :
        style (std::move (styleOfOwner)) {}

    /** The angles handed in are ignored: the knob always spans 1.2 pi to 2.8 pi, the slider's own
        default, so dragging and drawing agree. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    std::function<PanelStyle()> style;
};
