#pragma once

#include <juce_graphics/juce_graphics.h>

/** The control panel's fourteen colours. Every drawing routine of the panel reads them from here,
    choosing between the lit and the dimmed variants by the panel's power state. */
struct PanelPalette
{
    juce::Colour backgroundColour { 0xff0a0b0d }; // window background behind the plate
    juce::Colour plateColour { 0xff1b1c1f }; // base of the main plate gradient
    juce::Colour sectionColour { 0xff101216 }; // base of the meter, display and brand panels
    juce::Colour plateInnerLineColour { 0x20ffffff };
    juce::Colour plateOutlineColour { 0x2cffffff };
    juce::Colour textColour { 0xffeae5dd }; // titles and captions while powered
    juce::Colour dimTextColour { 0xffaeaaa4 }; // titles and captions while off; unselected segment text
    juce::Colour mutedColour { 0xff6e7074 }; // accents while off; meter scale text
    juce::Colour accentColour { 0xffff961e }; // everything that shows activity while powered
    juce::Colour selectedFillColour { 0xffae5411 }; // a selected segment while powered
    juce::Colour gridColour { 0x1affffff }; // transfer display grid
    juce::Colour unlitSegmentColour { 0xff1f2226 };
    juce::Colour meterBaseColour { 0xffff9b20 }; // hue, saturation and brightness of the lower meter segments
    juce::Colour sectionOutlineColour { 0x1cffffff };
};
