#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControlPanel;

/** Draws the panel's knobs; reads the owner's palette, power state and size on every call. The
    owner must outlive every slider that uses this look. */
class RotaryKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RotaryKnobLookAndFeel (const ControlPanel& ownerPanel) :
        owner (&ownerPanel) {}

    /** The angles handed in are ignored: the knob always spans 1.2 pi to 2.8 pi, the slider's own
        default, so dragging and drawing agree. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    const ControlPanel* owner;
};
