#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControlPanel;

/** Draws the mode and oversampling segments; the background colour handed in is ignored. The
    owner must outlive every button that uses this look. */
class SegmentedButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit SegmentedButtonLookAndFeel (const ControlPanel& ownerPanel) :
        owner (&ownerPanel) {}

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

private:
    const ControlPanel* owner;
};
