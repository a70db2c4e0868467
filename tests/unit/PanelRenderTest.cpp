#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"
#include "ui/panel/BrevalonGUI.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The accent colour as it lands on fully covered pixels; anti-aliased edges are blends and do not count.
bool isAccent (juce::Colour pixel)
{
    const juce::Colour accent (0xffff961e);
    const auto near = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= 3; };
    return pixel.getAlpha() == 0xff && near (pixel.getRed(), accent.getRed()) && near (pixel.getGreen(), accent.getGreen()) && near (pixel.getBlue(), accent.getBlue());
}

int countAccentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isAccent (pixels.getPixelColour (x, y)) ? 1 : 0;

    return count;
}

juce::Image render (BrevalonGUI& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    return image;
}

class PanelRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (1170, 710);
        panel.setMeterSource ([]
                              { return BrevalonGUI::MeterValues { 0.9f, 0.7f, 0.8f, 0.6f, 0.5f }; });
    }

    // The transfer graph: right of the input column, left of the knob column, between the mode
    // row and the bottom row.
    juce::Rectangle<int> graphArea()
    {
        const auto left = juce::roundToInt (panel.getInputColumn().getRight());
        const auto right = panel.getKnob (BrevalonGUI::ceilingKnob).getX();
        const auto top = panel.getValueLabel (BrevalonGUI::shapeKnob).getBottom();
        const auto bottom = panel.getKnob (BrevalonGUI::edgeKnob).getY();
        return { left, top, right - left, bottom - top };
    }

    BrevalonAudioProcessor processor;
    BrevalonGUI panel { processor };
};

TEST_F (PanelRender, PoweredPanelShowsTheAccentInTheGraphAndEveryValueArc)
{
    const auto image = render (panel);

    EXPECT_GT (countAccentPixels (image, graphArea()), 100);

    for (int i = 0; i < BrevalonGUI::numKnobs; ++i)
        EXPECT_GT (countAccentPixels (image, panel.getKnob (i).getBounds()), 0) << panel.getKnob (i).getName();
}

TEST_F (PanelRender, SwitchedOffPanelShowsNoAccentAnywhere)
{
    setPlainValue (processor, ParameterIds::power, 0.0f);
    panel.timerCallback();

    const auto image = render (panel);

    EXPECT_EQ (countAccentPixels (image, graphArea()), 0);

    for (int i = 0; i < BrevalonGUI::numKnobs; ++i)
        EXPECT_EQ (countAccentPixels (image, panel.getKnob (i).getBounds()), 0) << panel.getKnob (i).getName();

    EXPECT_EQ (countAccentPixels (image, image.getBounds()), 0);
}

TEST_F (PanelRender, EmblemIsAParsedBadgeAndBadTextGivesNone)
{
    auto emblem = BrevalonGUI::createLogoDrawable();
    ASSERT_NE (emblem, nullptr);
    const auto bounds = emblem->getDrawableBounds();
    EXPECT_NEAR (bounds.getWidth(), bounds.getHeight(), 1.0f) << "round";
    EXPECT_GT (bounds.getWidth(), 80.0f);

    EXPECT_EQ (BrevalonGUI::createDrawableFromSvgText ("<html><body/></html>"), nullptr);
    EXPECT_EQ (BrevalonGUI::createDrawableFromSvgText ("not svg at all"), nullptr);
}

} // namespace
