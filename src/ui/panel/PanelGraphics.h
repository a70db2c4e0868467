#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing helpers shared by the panel's painting routines. */
class PanelGraphics
{
public:
    /** Which parts of the panel's picture a painting routine draws.

        Fixed parts depend only on the panel's size and power state (plate, texture, section
        panels, titles, captions, level scales); live parts change from frame to frame or may be
        overlapped by what does (meter segments, the clip scale and read-out, the transfer curve
        and its axis captions). The panel keeps the fixed parts in a cached image and paints only
        the live parts over it each frame. No fixed part covers a live one that the full paint
        draws before it, so the split gives the same picture as drawing everything in order. */
    enum class Parts
    {
        all,
        fixedOnly,
        liveOnly
    };

    static bool drawsFixed (Parts parts) noexcept { return parts != Parts::liveOnly; }
    static bool drawsLive (Parts parts) noexcept { return parts != Parts::fixedOnly; }

    /** Fills a rounded rectangle with a linear gradient from top to bottom.

        The picture is that of a gradient fill of the rounded rectangle. For opaque colours drawn
        at a display scale of 1, the straight middle part goes in as solid bands of whole pixel
        rows of equal colour, which the software renderer copies instead of blending every pixel;
        only the two rounded ends take the gradient path. This keeps the full-size plate and the
        section panels cheap at 30 frames a second. */
    static void fillRoundedVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top, juce::Colour bottom);
};
