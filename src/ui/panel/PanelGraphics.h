#pragma once

#include "ui/panel/PanelPalette.h"

#include <juce_graphics/juce_graphics.h>

/** What the panel's painters need to know of the panel: its colours, whether it shows power on,
    and its size, from which every line thickness follows. A copy taken for one paint. */
struct PanelStyle
{
    const PanelPalette* palette = nullptr; // the panel's own, which outlives every paint
    bool powerOn = true;
    int width = 0; // pixels
    int height = 0; // pixels

    /** A line thickness that scales with the panel: max (1, proportion x min (width, height)). */
    float scaledThickness (float proportion) const noexcept
    {
        return juce::jmax (1.0f, proportion * static_cast<float> (juce::jmin (width, height)));
    }
};

/** An area's position and size, unpacked once for the proportional drawing code (pixels). */
struct PanelBox
{
    float x, y, w, h;
};

/** Drawing helpers shared by the panel's painting routines. */
class PanelGraphics
{
public:
    static PanelBox boxOf (juce::Rectangle<float> area) noexcept
    {
        return { area.getX(), area.getY(), area.getWidth(), area.getHeight() };
    }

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

    /** The framed section panel that the meters, the transfer display and the brand block stand on. */
    static void paintSectionPanel (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float cornerSize);

    /** The dark line inside section panels and around meter bars. */
    static juce::Colour darkLine() noexcept { return juce::Colour (0x59000000); }
};
