/*
 * Checks that PanelGraphics::fillRoundedVerticalGradient draws almost the same picture as JUCE's
 * own gradient fill of a rounded rectangle. Each case is painted twice onto the same background,
 * once each way, and the largest difference in any channel of any pixel must stay within two
 * levels. The cases vary size, corner radius, display scale, contrast and alpha.
 */
#include "ui/panel/PanelGraphics.h"

#include <gtest/gtest.h>

namespace
{
struct GradientCase
{
    const char* label;
    // Drawn in unscaled coordinates; the transform in paint applies the display scale.
    juce::Rectangle<float> area;
    float corner;
    float scale; // display scale, as a host window on a high-density screen applies
    // ARGB colours at the top and bottom edges of the area.
    juce::uint32 top, bottom;
};

class PanelBandedGradient : public ::testing::TestWithParam<GradientCase>
{
};

juce::Image paint (const GradientCase& c, bool banded)
{
    // For the plate at scale 1.25 the scaled bottom-right is (1445, 876.875). Adding the 4-pixel
    // margin gives (1449, 880.875) before conversion to whole pixels, so the shape and its
    // anti-aliased edge fit in the image.
    const auto size = (c.area.getBottomRight() * c.scale + juce::Point<float> (4.0f, 4.0f)).toInt();
    juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Both images get the same backdrop first, so translucent cases and edge pixels blend with
    // identical colours.
    g.fillAll (juce::Colour (0xff0a0b0d));
    g.addTransform (juce::AffineTransform::scale (c.scale));

    if (banded)
    {
        PanelGraphics::fillRoundedVerticalGradient (g, c.area, c.corner, juce::Colour (c.top), juce::Colour (c.bottom));
    }
    else
    {
        // Both gradient points share the left x, so the reference varies only vertically, from the
        // top edge to the bottom edge.
        g.setGradientFill (juce::ColourGradient (juce::Colour (c.top), c.area.getX(), c.area.getY(), juce::Colour (c.bottom), c.area.getX(), c.area.getBottom(), false));
        g.fillRoundedRectangle (c.area, c.corner);
    }

    return image;
}

TEST_P (PanelBandedGradient, LooksLikeAPlainGradientFill)
{
    const auto& c = GetParam();
    const auto banded = paint (c, true);
    const auto reference = paint (c, false);
    const juce::Image::BitmapData a (banded, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);

    // The worst difference is taken over the whole image, including background and corners, so a
    // seam or a shifted edge anywhere fails.
    int worst = 0;
    juce::Point<int> worstAt;

    for (int y = 0; y < banded.getHeight(); ++y)
    {
        for (int x = 0; x < banded.getWidth(); ++x)
        {
            const auto p = a.getPixelColour (x, y);
            const auto q = b.getPixelColour (x, y);
            // The largest of the four channel differences, alpha included, counts for the pixel.
            const auto difference = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));

            if (difference > worst)
            {
                worst = difference;
                worstAt = { x, y };
            }
        }
    }

    // One step of rounding in the colour ramp; any seam of the dark background would show as far more.
    EXPECT_LE (worst, 2) << "at " << worstAt.x << ", " << worstAt.y;
}

// Each label names its test instance, so labels must stay unique and contain only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P (
    Shapes,
    PanelBandedGradient,
    ::testing::Values (GradientCase { "Plate", { 14.0f, 8.5f, 1142.0f, 693.0f }, 19.9f, 1.0f, 0xff232427, 0xff17181a },
                       GradientCase { "PlateAtScale125", { 14.0f, 8.5f, 1142.0f, 693.0f }, 19.9f, 1.25f, 0xff232427, 0xff17181a },
                       GradientCase { "PlateAtScale2", { 14.0f, 8.5f, 600.0f, 300.0f }, 10.0f, 2.0f, 0xff232427, 0xff17181a },
                       GradientCase { "SteepRampUnitScale", { 3.3f, 2.7f, 200.0f, 120.0f }, 6.0f, 1.0f, 0xffffffff, 0xff000000 },
                       GradientCase { "SteepRamp", { 3.3f, 2.7f, 200.0f, 120.0f }, 6.0f, 1.5f, 0xffffffff, 0xff000000 },
                       GradientCase { "SectionPanel", { 25.6f, 98.2f, 143.3f, 446.5f }, 15.6f, 1.0f, 0xff16181c, 0xff0f1115 },
                       GradientCase { "NoCorner", { 5.0f, 5.0f, 80.0f, 60.0f }, 0.0f, 1.0f, 0xff303030, 0xff101010 },
                       GradientCase { "TooFlatForBands", { 5.0f, 5.0f, 80.0f, 9.0f }, 4.0f, 1.0f, 0xff303030, 0xff101010 },
                       GradientCase { "Translucent", { 5.0f, 5.0f, 80.0f, 60.0f }, 4.0f, 1.0f, 0x80ffffff, 0x00ffffff }),
    [] (const auto& info)
    { return std::string (info.param.label); });

} // namespace
