// The render plot's loudness caption, and that the picture carries it.

#include "render/RenderPlot.h"

#include <gtest/gtest.h>

namespace
{
TEST (RenderPlotCaption, NamesTargetAchievedAndGain)
{
    const auto caption = RenderPlot::loudnessCaption ({ -14.0, -14.03, 5.21 });
    EXPECT_TRUE (caption.contains ("-14.0 LUFS")) << caption;
    EXPECT_TRUE (caption.contains ("-14.03 LUFS")) << caption;
    EXPECT_TRUE (caption.contains ("+5.21 dB")) << caption;

    // And the picture carries it: the same plot with and without a target differs.
    RenderPlot::Envelope in (100, 10), out (100, 10);
    const auto without = RenderPlot::draw (in, out, {}, "t", "s", 1.0);
    const auto with = RenderPlot::draw (in, out, {}, "t", "s", 1.0, RenderPlot::Loudness { -14.0, -14.03, 5.21 });
    bool differs = false;
    for (int y = 0; y < with.getHeight() && ! differs; ++y)
        for (int x = 0; x < with.getWidth() && ! differs; ++x)
            differs = with.getPixelAt (x, y) != without.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}
} // namespace
