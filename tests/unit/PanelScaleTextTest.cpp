// Where the meters' small texts land in the rendered panel (children included, as on screen): the
// channel letters readable beside the knobs, the level scale clear of the panel's border, and the
// clip scale's inner labels centred on their marks.

#include "core/BrevalonAudioProcessor.h"
#include "support/ImageTestSupport.h"
#include "support/PanelTestSupport.h"
#include "ui/panel/ControlPanel.h"
#include "ui/panel/MeterDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Text on the dark section panels: noticeably brighter than the panel's own gradient (about 0x16)
// and its outline (about 0x2a).
bool isInk (juce::Colour pixel, int threshold = 0x50) { return pixel.getGreen() > threshold; }

// The level scale's grey, thin strokes included (the minus sign is one anti-aliased row).
bool isFaintInk (juce::Colour pixel) { return isInk (pixel, 0x38); }

int countInk (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, area, [] (juce::Colour pixel)
                        { return isInk (pixel); });
}

struct PanelSize
{
    const char* label;
    int width;
    int height;
};

// The panel as the editor shows it at 50 %, 100 % and 150 % of a 1920 x 1040 screen.
const PanelSize panelSizes[] = { { "At50", 585, 355 }, { "At100", 1170, 710 }, { "At150", 1422, 863 } };

class PanelScaleText : public ::testing::TestWithParam<PanelSize>
{
protected:
    void SetUp() override
    {
        panel.setSize (GetParam().width, GetParam().height);
        panel.setMeterSource ([]
                              { return ControlPanel::MeterSnapshot { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f }; });
        image = renderPanel (panel);
    }

    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    juce::Image image;
};

TEST_P (PanelScaleText, ChannelLettersStandClearOfTheKnobsAndShow)
{
    const auto areas = panel.getContentAreas();

    for (const auto& [meter, knob] : { std::pair { areas.inputMeter, ControlPanel::inputKnob }, std::pair { areas.outputMeter, ControlPanel::masterKnob } })
    {
        const auto labels = MeterDisplay::channelLabelBounds (meter);

        for (const auto& box : { labels.left, labels.right })
        {
            EXPECT_FALSE (box.intersects (panel.getKnob (knob).getSlider().getBounds())) << box.toString();
            EXPECT_FALSE (box.intersects (panel.getKnob (knob).getValueLabel().getBounds())) << box.toString();
            EXPECT_TRUE (meter.toNearestInt().contains (box)) << box.toString();
            EXPECT_GE (countInk (image, box), 2) << "no letter drawn in " << box.toString();
        }
    }
}

TEST_P (PanelScaleText, LevelScaleKeepsClearOfThePanelBorder)
{
    const auto areas = panel.getContentAreas();

    for (const auto& meter : { areas.inputMeter, areas.outputMeter })
    {
        // The scale column left of the bars, over the height of the scale texts.
        const auto left = juce::roundToInt (meter.getX());
        const auto column = juce::Rectangle<int> (left, juce::roundToInt (meter.getY() + 0.15f * meter.getHeight()), juce::roundToInt (0.16f * meter.getWidth()), juce::roundToInt (0.62f * meter.getHeight()));
        int leftmostInk = column.getRight();

        for (int y = column.getY(); y < column.getBottom(); ++y)
            for (int x = column.getX(); x < column.getRight(); ++x)
                if (isFaintInk (image.getPixelAt (x, y)))
                    leftmostInk = std::min (leftmostInk, x);

        ASSERT_LT (leftmostInk, column.getRight()) << "no scale text found";
        EXPECT_GE (leftmostInk - left, 3) << "the scale text touches the border";
    }
}

// At 50 % the clip scale's texts are about four pixels high, too small to locate by their ink.
class PanelClipScaleText : public PanelScaleText
{
};

TEST_P (PanelClipScaleText, InnerLabelsAreCentredOnTheirMarks)
{
    // The clip meter's bar, as its drawing derives it from the meter's rectangle.
    const auto area = panel.getContentAreas().clipMeter;
    const auto h = area.getHeight();
    const auto a = 0.18f * 0.8f * h;
    const auto r = 0.8f * h - a;
    const auto barTop = area.getY() + 0.1f * h + a + 0.04f * r;
    const auto barHeight = 0.92f * r;
    const auto barRight = area.getX() + 0.18f * area.getWidth() + (0.16f + 0.68f) * 0.64f * area.getWidth();
    const auto textLeft = static_cast<int> (barRight + 0.02f * area.getWidth());
    const auto halfBox = 0.035f * h;

    for (const auto fraction : { 0.25f, 0.5f, 0.75f })
    {
        const auto mark = barTop + fraction * barHeight;
        const auto band = juce::Rectangle<int> (textLeft, juce::roundToInt (mark - 2.0f * halfBox), static_cast<int> (0.28f * area.getWidth()), juce::roundToInt (4.0f * halfBox));
        int top = band.getBottom();
        int bottom = band.getY();

        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                if (isInk (image.getPixelAt (x, y)))
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y + 1);
                }

        ASSERT_LT (top, bottom) << "no label near the mark at " << fraction;
        const auto inkCentre = 0.5f * static_cast<float> (top + bottom);
        EXPECT_NEAR (inkCentre, mark, std::max (1.5f, 0.2f * halfBox)) << "label of the mark at " << fraction;
    }
}

INSTANTIATE_TEST_SUITE_P (DisplaySizes,
                          PanelScaleText,
                          ::testing::ValuesIn (panelSizes),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

INSTANTIATE_TEST_SUITE_P (DisplaySizes,
                          PanelClipScaleText,
                          ::testing::Values (panelSizes[1], panelSizes[2]),
                          [] (const auto& info)
                          { return std::string (info.param.label); });
} // namespace
