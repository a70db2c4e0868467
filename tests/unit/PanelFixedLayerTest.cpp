/*
 * Checks that caching the panel's fixed layer never changes what it paints. For each state in a
 * list, the fixture applies parameter values and a size, then runs timer ticks. The test paints
 * one reference frame with caching switched off. It then paints two frames with caching on, one
 * that fills the cache and one that reuses it, and compares each with the reference pixel by
 * pixel. A second test leaves the cache filled while it changes power, size, meter levels and knob
 * values, so a stale cache would show up as a differing pixel.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/PanelTestSupport.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The panel keeps the fixed parts of its picture in a cached image. Every frame painted through
// that cache must equal, pixel for pixel, the frame drawn directly with caching switched off.

struct PanelState
{
    int width;
    int height;
    bool powerOn;
    int mode;
    float inputDecibels;
    float driveDecibels;
    float ceilingDecibels;
    float displayScale;
};

// Lets GoogleTest print a failing parameter as readable values instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const PanelState& state)
{
    return stream << state.width << " x " << state.height << (state.powerOn ? " on" : " off") << ", mode " << state.mode
                  << ", input " << state.inputDecibels << " dB, drive " << state.driveDecibels << " dB, ceiling " << state.ceilingDecibels << " dB, scale " << state.displayScale;
}

// Position of the first pixel that differs, or nothing when both pictures are the same.
std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
{
    // A size mismatch returns the origin rather than nothing, so pictures of different sizes
    // always count as different.
    if (a.getBounds() != b.getBounds())
        return juce::Point<int> {};

    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);

    // Rows are scanned top to bottom and each row left to right, so the reported point is the
    // topmost, then leftmost, mismatch. Alpha is compared along with colour because the whole ARGB
    // word is compared.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pixelsA.getPixelColour (x, y).getARGB() != pixelsB.getPixelColour (x, y).getARGB())
                return juce::Point<int> { x, y };

    return std::nullopt;
}

juce::String describe (const std::optional<juce::Point<int>>& difference)
{
    return difference ? "first difference at " + difference->toString() : juce::String ("identical");
}

class PanelFixedLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads the fixture's meters on every call, so assigning new levels to meters
        // reaches the panel without registering the source again.
        panel.setMeterSource ([this]
                              { return meters; });
    }

    void applyState (const PanelState& state)
    {
        // Power is a switch written as 1 or 0, and the mode index is passed as a plain float
        // value.
        setPlainValue (processor, ParameterIds::power, state.powerOn ? 1.0f : 0.0f);
        setPlainValue (processor, ParameterIds::mode, static_cast<float> (state.mode));
        setPlainValue (processor, ParameterIds::input, state.inputDecibels);
        setPlainValue (processor, ParameterIds::output, state.driveDecibels);
        setPlainValue (processor, ParameterIds::ceiling, state.ceilingDecibels);
        panel.setSize (state.width, state.height);

        // Twenty ticks bring whatever the timer updates to one state before any frame is painted.
        // No tick runs between the reference and cached frames, so both see the same values.
        for (int i = 0; i < 20; ++i)
            panel.timerCallback();
    }

    juce::Image paintDirectly (float displayScale = 1.0f)
    {
        // Caching is switched back on before returning, so every later renderPanel call in a test
        // goes through the cache.
        panel.setFixedLayerCaching (false);
        auto image = renderPanel (panel, displayScale);
        panel.setFixedLayerCaching (true);
        return image;
    }

    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    // Initial meter levels are fixed, so every frame shows the same meter picture unless a test
    // assigns new ones.
    ControlPanel::MeterSnapshot meters { 0.9f, 0.7f, 0.8f, 0.6f, 0.5f };
};

class PanelFixedLayerStates : public PanelFixedLayer,
                              public ::testing::WithParamInterface<PanelState>
{
};

TEST_P (PanelFixedLayerStates, CachedFramesEqualTheDirectPaint)
{
    const auto state = GetParam();
    applyState (state);

    // The reference is painted before the cached frames and with the same display scale, so all
    // three images have the same bounds.
    const auto direct = paintDirectly (state.displayScale);
    const auto filling = renderPanel (panel, state.displayScale); // builds the cache
    const auto reusing = renderPanel (panel, state.displayScale); // copies it in

    // Each assertion stays silent on identical images; on failure, describe adds the position of
    // the first differing pixel.
    EXPECT_FALSE (firstDifference (direct, filling)) << describe (firstDifference (direct, filling));
    EXPECT_FALSE (firstDifference (direct, reusing)) << describe (firstDifference (direct, reusing));
}

// The default size, other sizes and shapes, power off, each mode, curves that run flat along the
// bottom of the graph or near its middle (lowest ceiling), and a scaled display.
INSTANTIATE_TEST_SUITE_P (Panel,
                          PanelFixedLayerStates,
                          ::testing::Values (PanelState { 1170, 710, true, 0, 0.0f, -4.0f, -1.0f, 1.0f },
                                             PanelState { 1170, 710, false, 0, 0.0f, -4.0f, -1.0f, 1.0f },
                                             PanelState { 1200, 728, true, 1, 24.0f, 6.0f, 0.0f, 1.0f },
                                             PanelState { 600, 364, true, 1, 12.0f, 0.0f, -12.0f, 1.0f },
                                             PanelState { 800, 485, true, 0, 24.0f, 24.0f, 0.0f, 1.0f },
                                             PanelState { 2400, 1456, true, 2, 6.0f, 0.0f, -3.0f, 1.0f },
                                             PanelState { 1600, 500, true, 1, 18.0f, 12.0f, 0.0f, 1.0f },
                                             PanelState { 500, 900, false, 0, 0.0f, -4.0f, -1.0f, 1.0f },
                                             PanelState { 901, 547, true, 2, 24.0f, 24.0f, -12.0f, 1.0f },
                                             PanelState { 400, 240, true, 1, 24.0f, 6.0f, 0.0f, 1.0f },
                                             PanelState { 300, 180, true, 0, 0.0f, -4.0f, -1.0f, 1.0f },
                                             PanelState { 1170, 710, true, 0, 0.0f, -4.0f, -1.0f, 1.5f }));

TEST_F (PanelFixedLayer, FollowsPowerSizeAndMeterChangesBetweenFrames)
{
    // The first render fills the cache at the default state, so each later check shows whether the
    // cache follows a change instead of starting empty.
    applyState ({ 1170, 710, true, 0, 0.0f, -4.0f, -1.0f, 1.0f });
    renderPanel (panel);

    // Power off: the cached captions and titles must turn dim.
    setPlainValue (processor, ParameterIds::power, 0.0f);
    // A single tick lies between the power change and the cached frame, so the cache must pick up
    // the change on the next frame.
    panel.timerCallback();
    auto cached = renderPanel (panel);
    EXPECT_FALSE (firstDifference (paintDirectly(), cached)) << "power off: " << describe (firstDifference (paintDirectly(), cached));

    // Back on at another size.
    setPlainValue (processor, ParameterIds::power, 1.0f);
    // The resize happens together with power returning and before the tick, so the cached frame
    // must match both the new size and the lit state.
    panel.setSize (900, 620);
    panel.timerCallback();
    cached = renderPanel (panel);
    EXPECT_FALSE (firstDifference (paintDirectly(), cached)) << "resized: " << describe (firstDifference (paintDirectly(), cached));

    // New meter levels, knob values and mode reach the next cached frame.
    meters = { 0.1f, 1.0f, 0.35f, 0.0f, 1.0f };
    // Mode, shape and output change together with the meter levels, and the five ticks below let
    // the panel take up all of them before the cached frame is painted.
    setPlainValue (processor, ParameterIds::mode, 2.0f);
    setPlainValue (processor, ParameterIds::shape, 80.0f);
    setPlainValue (processor, ParameterIds::output, 6.0f);

    for (int i = 0; i < 5; ++i)
        panel.timerCallback();

    cached = renderPanel (panel);
    EXPECT_FALSE (firstDifference (paintDirectly(), cached)) << "live values: " << describe (firstDifference (paintDirectly(), cached));
}

} // namespace
