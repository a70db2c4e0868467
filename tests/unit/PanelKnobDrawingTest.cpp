/*
 * Draws a single knob, using the look-and-feel attached to the panel's mix-knob slider, into a
 * transparent image. It then measures the result from the pixels. One test checks where the
 * painted body and shadow land in a wide image. The other checks the direction of the pointer's
 * fully covered pixels against the angle expected for several slider positions.
 */
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

namespace
{
// Draws one knob with the panel's knob look into a transparent image of the given size.
juce::Image drawKnob (ControlPanel& panel, int width, int height, float position)
{
    // The mix knob's slider supplies both the look-and-feel and the slider passed to the draw
    // call.
    auto* look = dynamic_cast<RotaryKnobLookAndFeel*> (&panel.getKnob (ControlPanel::mixKnob).getSlider().getLookAndFeel());
    // A missing look-and-feel is recorded as a failure but does not stop the test, and the guard
    // below then returns an empty image.
    EXPECT_NE (look, nullptr);

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    if (look != nullptr)
        look->drawRotarySlider (g, 0, 0, width, height, position, 0.0f, 1.0f, panel.getKnob (ControlPanel::mixKnob).getSlider());

    return image;
}

juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> bounds;

    // Only pixels above a quarter of full alpha count, so faint anti-aliased fringes do not widen
    // the box. The first such pixel starts the box and each later one widens it.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 0x40)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

// Centre of the pointer's fully covered pixels, relative to the knob's centre.
juce::Point<float> pointerDirection (const juce::Image& image, juce::Point<float> centre, juce::Colour pointer)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    juce::Point<float> sum;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) == pointer)
            {
                // Pixel centres sit half a pixel in from their corners, so the offset from the
                // centre point is measured from there.
                sum += juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f) - centre;
                ++count;
            }

    EXPECT_GT (count, 0);
    // Without any matching pixel the direction is the zero point, after the failure above has been
    // recorded.
    return count > 0 ? sum / static_cast<float> (count) : juce::Point<float>();
}

class PanelKnobDrawing : public ::testing::Test
{
protected:
    // The panel gets its default size before any knob is drawn.
    void SetUp() override { panel.setSize (1170, 710); }

    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
};

TEST_F (PanelKnobDrawing, WideKnobIsACentredCircleSizedByItsHeight)
{
    const auto image = drawKnob (panel, 200, 100, 0.5f);
    const auto bounds = paintedBounds (image);

    // Body diameter 0.88 x 100 centred at x = 100; the shadow hangs 5 % lower.
    EXPECT_NEAR (bounds.getX(), 56, 1);
    // Left 100 − 44 = 56 and right 100 + 44 = 144. The top is 50 − 44 = 6, and the body's bottom
    // is 94, which the shadow carries to 99.
    EXPECT_NEAR (bounds.getRight(), 144, 1);
    EXPECT_NEAR (bounds.getY(), 6, 1);
    EXPECT_NEAR (bounds.getBottom(), 99, 1);
}

struct PointerCase
{
    float position;
    // The expected values follow a 288-degree sweep that starts at 216 degrees. For example, 0.25
    // gives 216 + 72 = 288 and 1.0 gives 504, which is 144.
    float expectedAngleDegrees; // clockwise from twelve o'clock
};

class PanelKnobPointer : public PanelKnobDrawing,
                         public ::testing::WithParamInterface<PointerCase>
{
};

TEST_P (PanelKnobPointer, PointsAlongTheValueAngle)
{
    const auto& c = GetParam();
    const auto image = drawKnob (panel, 200, 200, c.position);
    const auto direction = pointerDirection (image, { 100.0f, 100.0f }, juce::Colour (0xffeae1d2));
    // Image y grows downward, so atan2(x, −y) measures clockwise from straight up.
    const auto angle = juce::radiansToDegrees (std::atan2 (direction.x, -direction.y));
    // std::remainder wraps the error into −180 to 180 degrees, so 359 against 0 counts as −1.
    const auto difference = std::remainder (angle - c.expectedAngleDegrees, 360.0f);

    EXPECT_NEAR (difference, 0.0f, 3.0f) << "position " << c.position << ": " << angle << " degrees";
}

INSTANTIATE_TEST_SUITE_P (Positions, PanelKnobPointer, ::testing::Values (PointerCase { 0.0f, 216.0f }, PointerCase { 0.5f, 0.0f }, PointerCase { 1.0f, 144.0f }, PointerCase { 0.25f, 288.0f }));

} // namespace
