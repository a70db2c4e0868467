#pragma once

#include "ui/panel/PanelGraphics.h"
#include "ui/panel/PanelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's segmented meters. Stateless; message thread, inside the panel's paint. Colours
    follow the style's palette and power state, thicknesses the panel's size. */
class MeterDisplay
{
public:
    static constexpr int levelSegments = 16;
    static constexpr int clipSegments = 12;
    static constexpr float levelBaseFactor = 0.92f;
    static constexpr float clipBaseFactor = 0.78f;

    /** A stereo bar pair with title, channel letters and a 0 dB to -INF scale; levels 0 ... 1. */
    static void paintLevelMeter (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float leftLevel, float rightLevel, const juce::String& title, PanelGraphics::Parts parts = PanelGraphics::Parts::all);

    /** The "CLIP AMOUNT" bar with its percent scale and read-out; value 0 ... 1. */
    static void paintClipMeter (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float value, PanelGraphics::Parts parts = PanelGraphics::Parts::all);

    /** Where a level meter drawn into `area` puts its "L" and "R" letters: above their bars, in
        the band under the title. */
    struct ChannelLabels
    {
        juce::Rectangle<int> left, right;
    };

    static ChannelLabels channelLabelBounds (juce::Rectangle<float> area);

    /** Left edge of a level meter's scale texts: one pixel clear of the panel's outline and
        inner line, each `outlineThickness` wide. */
    static int scaleTextLeft (juce::Rectangle<float> area, float outlineThickness);

    /** How far a scale text may be squeezed before it is shortened. */
    static constexpr float scaleMinimumHorizontalScale = 0.6f;

    /** Colour of a lit segment at relative height j (0 < j <= 1): red at the top, yellow below it,
        orange of growing brightness underneath. */
    static juce::Colour segmentColour (const PanelPalette& palette, float relativeHeight, float baseFactor);

    /** Segments lit by a value 0 ... 1: the value times the count, rounded, within 0 ... count. */
    static int litSegmentCount (float value, int numSegments);

    /** One 33 ms step of the clip display: rises by 35 % of the distance, falls by 10 %, and
        snaps to 0 below 0.0005. */
    static float advanceClipDisplay (float current, float target);
};
