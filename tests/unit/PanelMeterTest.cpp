/*
 * Checks the pure helpers of MeterDisplay. It covers how the clip display moves toward its target
 * on each tick, how many segments a level lights, and which colour each segment gets from
 * PanelPalette. No panel or processor is built, so each expected value comes straight from these
 * functions.
 */
#include "ui/panel/MeterDisplay.h"
#include "ui/panel/PanelPalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (PanelClipBallistics, RisesByAThirdAndFallsByATenthPerTick)
{
    // Each rising step closes 35 % of the remaining gap to 1. The first step gives 0.35, then 0.35
    // + 0.65 × 0.35 = 0.5775, then 0.5775 + 0.4225 × 0.35 = 0.725375.
    const std::vector<float> rising { 0.35f, 0.5775f, 0.725375f, 0.82149375f };
    auto display = 0.0f;

    for (auto expected : rising)
    {
        display = MeterDisplay::advanceClipDisplay (display, 1.0f);
        EXPECT_NEAR (display, expected, 1e-6f);
    }

    // Each falling step multiplies by 0.9 while the target is 0.
    const std::vector<float> falling { 0.9f, 0.81f, 0.729f, 0.6561f };
    display = 1.0f;

    for (auto expected : falling)
    {
        display = MeterDisplay::advanceClipDisplay (display, 0.0f);
        EXPECT_NEAR (display, expected, 1e-6f);
    }
}

TEST (PanelClipBallistics, FullScaleFallsToExactlyZeroInAbout73Ticks)
{
    auto display = 1.0f;
    int ticks = 0;

    // The 1000-tick cap ends the loop if the display never reaches zero, so the value check fails
    // instead of the test hanging.
    while (display > 0.0f && ticks < 1000)
    {
        display = MeterDisplay::advanceClipDisplay (display, 0.0f);
        ++ticks;
    }

    EXPECT_EQ (display, 0.0f);
    EXPECT_EQ (ticks, 73); // 0.9^72 = 0.00051 still shows; 0.9^73 snaps to 0
}

TEST (PanelClipBallistics, SettlesOnAHeldTargetWithoutOvershoot)
{
    auto display = 0.0f;

    for (int i = 0; i < 200; ++i)
    {
        // The display starts below the target, and ASSERT stops at the first tick that passes 0.4.
        // After 200 steps the remaining gap, about 0.65^200 of 0.4, is far below the tolerance.
        display = MeterDisplay::advanceClipDisplay (display, 0.4f);
        ASSERT_LE (display, 0.4f);
    }

    EXPECT_NEAR (display, 0.4f, 1e-6f);
}

//==============================================================================
struct LitCase
{
    float level;
    int segments;
    int expectedLit;
};

class PanelLitSegments : public ::testing::TestWithParam<LitCase>
{
};

TEST_P (PanelLitSegments, LevelTimesCountRoundedAndLimited)
{
    const auto& c = GetParam();
    // The lit count is level × segments, rounded, then held between 0 and the segment count. For
    // example, 1.7 × 16 = 27.2 gives 16, −0.2 gives 0, and 0.05 × 12 = 0.6 gives 1.
    EXPECT_EQ (MeterDisplay::litSegmentCount (c.level, c.segments), c.expectedLit) << c.level;
}

INSTANTIATE_TEST_SUITE_P (LevelAndClipMeters,
                          PanelLitSegments,
                          ::testing::Values (LitCase { 1.0f, 16, 16 },
                                             LitCase { 0.5f, 16, 8 },
                                             LitCase { 0.03f, 16, 0 }, // 0.48 rounds down
                                             LitCase { 0.032f, 16, 1 }, // 0.512 rounds up
                                             LitCase { 0.0f, 16, 0 },
                                             LitCase { 1.7f, 16, 16 },
                                             LitCase { -0.2f, 16, 0 },
                                             LitCase { 1.0f, 12, 12 },
                                             LitCase { 0.5f, 12, 6 },
                                             LitCase { 0.04f, 12, 0 },
                                             LitCase { 0.05f, 12, 1 }));

//==============================================================================
enum class SegmentClass
{
    orange,
    yellow,
    red
};

SegmentClass classify (juce::Colour colour)
{
    // Only exact matches count as red or yellow. Every other colour is treated as orange and then
    // checked against referenceOrange.
    if (colour == juce::Colour (0xffff5c2c))
        return SegmentClass::red;

    if (colour == juce::Colour (0xffffbc2e))
        return SegmentClass::yellow;

    return SegmentClass::orange;
}

// The orange steps: the meter base colour's hue and saturation with its brightness scaled.
juce::Colour referenceOrange (float relativeHeight, float baseFactor)
{
    const juce::Colour base (0xffff9b20);
    float hue, saturation, brightness;
    base.getHSB (hue, saturation, brightness);
    // Brightness is the base brightness × (baseFactor + 0.1 × relativeHeight), capped at 1. Each
    // step up the meter adds a little brightness, while hue and saturation stay those of the base.
    return juce::Colour::fromHSV (hue, saturation, std::min (1.0f, brightness * (baseFactor + 0.1f * relativeHeight)), 1.0f);
}

struct SegmentRuleCase
{
    const char* label;
    int numSegments;
    float baseFactor;
    // Segments up to this index are orange and segments up to lastYellow are yellow; all higher
    // segments are red.
    int lastOrange; // 1-based
    int lastYellow;
};

class PanelSegmentColours : public ::testing::TestWithParam<SegmentRuleCase>
{
};

TEST_P (PanelSegmentColours, OrangeThenYellowThenRedFromTheBottomUp)
{
    const auto& c = GetParam();
    const PanelPalette palette;

    for (int segment = 1; segment <= c.numSegments; ++segment)
    {
        // j runs from 1/n for the bottom segment to exactly 1 for the top one.
        const auto j = static_cast<float> (segment) / static_cast<float> (c.numSegments);
        const auto colour = MeterDisplay::segmentColour (palette, j, c.baseFactor);
        SCOPED_TRACE (segment);

        if (segment <= c.lastOrange)
        {
            // ASSERT ends the case at the first segment that is not orange, before comparing its
            // channels with the reference.
            ASSERT_EQ (classify (colour), SegmentClass::orange);
            const auto reference = referenceOrange (j, c.baseFactor);
            // One level of tolerance per channel covers rounding in the HSB conversion.
            EXPECT_NEAR (colour.getRed(), reference.getRed(), 1);
            EXPECT_NEAR (colour.getGreen(), reference.getGreen(), 1);
            EXPECT_NEAR (colour.getBlue(), reference.getBlue(), 1);
            EXPECT_EQ (colour.getAlpha(), 0xff);
        }
        else if (segment <= c.lastYellow)
        {
            EXPECT_EQ (classify (colour), SegmentClass::yellow);
        }
        else
        {
            EXPECT_EQ (classify (colour), SegmentClass::red);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Meters,
                          PanelSegmentColours,
                          ::testing::Values (SegmentRuleCase { "Level", MeterDisplay::levelSegments, MeterDisplay::levelBaseFactor, 10, 14 },
                                             SegmentRuleCase { "Clip", MeterDisplay::clipSegments, MeterDisplay::clipBaseFactor, 8, 10 }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

TEST (PanelSegmentColours, LowerSegmentsBrightenUpwardsAndClipOrangeIsDarker)
{
    const PanelPalette palette;
    const auto level1 = MeterDisplay::segmentColour (palette, 1.0f / 16.0f, MeterDisplay::levelBaseFactor);
    const auto level10 = MeterDisplay::segmentColour (palette, 10.0f / 16.0f, MeterDisplay::levelBaseFactor);
    const auto clip1 = MeterDisplay::segmentColour (palette, 1.0f / 12.0f, MeterDisplay::clipBaseFactor);

    EXPECT_LT (level1.getBrightness(), level10.getBrightness());
    // The clip segment is compared at 1/12 and the level segment at 1/16, so darker clip orange
    // must hold even though the clip segment sits slightly higher.
    EXPECT_LT (clip1.getBrightness(), level1.getBrightness());
    EXPECT_NEAR (level1.getHue(), palette.meterBaseColour.getHue(), 0.01f);
}

} // namespace
