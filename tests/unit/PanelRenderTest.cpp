/*
 * Renders the whole powered panel with fixed meter levels and counts pixels of given colours in
 * regions taken from the panel's own children. With power on, the accent colour must appear in the
 * transfer graph and in every knob's value arc. With power off, it must appear nowhere, and the
 * clip meter must show only unlit segments. The last test checks that the logo parses into a round
 * drawable and that text that is not SVG yields none.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/ImageTestSupport.h"
#include "support/PanelTestSupport.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

namespace
{
// The accent colour as it lands on fully covered pixels; anti-aliased edges are blends and do not count.
bool isAccent (juce::Colour pixel)
{
    const juce::Colour accent (0xffff961e);
    const auto near = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= 3; };
    // Full alpha and a tolerance of three levels per channel admit only fully covered accent
    // pixels, excluding edge blends with the background.
    return pixel.getAlpha() == 0xff && near (pixel.getRed(), accent.getRed()) && near (pixel.getGreen(), accent.getGreen()) && near (pixel.getBlue(), accent.getBlue());
}

int countAccentPixels (const juce::Image& image, juce::Rectangle<int> area) { return countPixels (image, area, isAccent); }

int countPixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Matches one colour exactly, so any blend or tint is not counted.
    return countPixels (image, area, [colour] (juce::Colour pixel)
                        { return pixel == colour; });
}

class PanelRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (1170, 710);
        // The meter source returns the same fixed snapshot on every call, so each render shows the
        // same levels.
        panel.setMeterSource ([]
                              { return ControlPanel::MeterSnapshot { 0.9f, 0.7f, 0.8f, 0.6f, 0.5f }; });
    }

    // The centre section between the input column and the knob column, below the mode row and
    // above the bottom row: the transfer graph takes its left 70 %, the clip meter its right 20 %.
    juce::Rectangle<int> centreArea()
    {
        // The column edge is a float, rounded to the nearest pixel.
        const auto left = juce::roundToInt (panel.getInputColumn().getRight());
        const auto right = panel.getKnob (ControlPanel::ceilingKnob).getSlider().getX();
        const auto top = panel.getKnob (ControlPanel::shapeKnob).getValueLabel().getBottom();
        const auto bottom = panel.getKnob (ControlPanel::edgeKnob).getSlider().getY();
        return { left, top, right - left, bottom - top };
    }

    juce::Rectangle<int> graphArea()
    {
        auto area = centreArea();
        // Rounding 70 % of the width keeps the graph strip on whole pixels from the left edge.
        return area.removeFromLeft (juce::roundToInt (0.7f * static_cast<float> (area.getWidth())));
    }

    juce::Rectangle<int> clipMeterArea()
    {
        auto area = centreArea();
        return area.removeFromRight (juce::roundToInt (0.2f * static_cast<float> (area.getWidth())));
    }

    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
};

TEST_F (PanelRender, PoweredPanelShowsTheAccentInTheGraphAndEveryValueArc)
{
    const auto image = renderPanel (panel);

    // More than 100 accent pixels are required, so a few stray pixels cannot pass as a drawn
    // curve.
    EXPECT_GT (countAccentPixels (image, graphArea()), 100);

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        EXPECT_GT (countAccentPixels (image, panel.getKnob (i).getSlider().getBounds()), 0) << panel.getKnob (i).getSlider().getName();
}

TEST_F (PanelRender, SwitchedOffPanelShowsNoAccentAnywhere)
{
    setPlainValue (processor, ParameterIds::power, 0.0f);
    // One tick lets the panel take up the power change before rendering.
    panel.timerCallback();

    const auto image = renderPanel (panel);

    EXPECT_EQ (countAccentPixels (image, graphArea()), 0);

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        EXPECT_EQ (countAccentPixels (image, panel.getKnob (i).getSlider().getBounds()), 0) << panel.getKnob (i).getSlider().getName();

    // The whole image is checked too, so accent pixels outside the graph and knobs also fail.
    EXPECT_EQ (countAccentPixels (image, image.getBounds()), 0);
}

TEST_F (PanelRender, SwitchedOffClipMeterLightsNothingWhileTheDisplayStillDecays)
{
    // Sixty ticks let the clip display rise toward the snapshot's level before the powered frame
    // is counted.
    for (int i = 0; i < 60; ++i)
        panel.timerCallback();

    const auto unlit = panel.getPalette().unlitSegmentColour;
    const auto unlitWhenPowered = countPixelsOf (renderPanel (panel), clipMeterArea(), unlit);

    setPlainValue (processor, ParameterIds::power, 0.0f);
    panel.timerCallback();
    // The clip display is still above 0.4 after power goes off. The drop in lit segments therefore
    // comes from the power state, not from the display falling.
    ASSERT_GT (panel.getClipDisplay(), 0.4f);

    const auto unlitWhenOff = countPixelsOf (renderPanel (panel), clipMeterArea(), unlit);

    // Half of the twelve segments were lit; with power off all twelve are unlit.
    EXPECT_GT (unlitWhenPowered, 0);
    // Six unlit segments become twelve, so the unlit pixel count roughly doubles, within 10 % of
    // the off count.
    EXPECT_NEAR (static_cast<float> (unlitWhenOff), 2.0f * static_cast<float> (unlitWhenPowered), 0.1f * static_cast<float> (unlitWhenOff));
}

TEST_F (PanelRender, EmblemIsAParsedBadgeAndBadTextGivesNone)
{
    auto emblem = ControlPanel::createLogoDrawable();
    ASSERT_NE (emblem, nullptr);
    const auto bounds = emblem->getDrawableBounds();
    // Width and height within one unit of each other is taken as round.
    EXPECT_NEAR (bounds.getWidth(), bounds.getHeight(), 1.0f) << "round";
    EXPECT_GT (bounds.getWidth(), 80.0f);

    // HTML and plain text are both rejected with nullptr rather than an empty drawable.
    EXPECT_EQ (ControlPanel::createDrawableFromSvgText ("<html><body/></html>"), nullptr);
    EXPECT_EQ (ControlPanel::createDrawableFromSvgText ("not svg at all"), nullptr);
}

} // namespace
