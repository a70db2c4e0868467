#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing helpers shared by the panel's painting routines. */
class PanelGraphics
{
public:
    /** Fills a rounded rectangle with a linear gradient from top to bottom.

        The picture is that of a gradient fill of the rounded rectangle. For opaque colours drawn
        at a display scale of 1, the straight middle part goes in as solid bands of whole pixel
        rows of equal colour, which the software renderer copies instead of blending every pixel;
        only the two rounded ends take the gradient path. This keeps the full-size plate and the
        section panels cheap at 30 frames a second. */
    static void fillRoundedVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top, juce::Colour bottom);
};
