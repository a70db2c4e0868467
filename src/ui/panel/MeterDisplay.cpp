/*
 * Paints the level meters and the clip meter in two passes chosen by Parts: fixed parts (section
 * panel, title, bar troughs, channel letters, level scale) and live parts (lit segments, glows,
 * clip scale and percentage read-out). A caller can thus keep the fixed pass in an image and draw
 * only the live one over it each frame. Every size is a proportion of the area's box, and
 * channelLabelBounds repeats the level meter's layout arithmetic, so both must change together.
 * segmentColour and litSegmentCount serve both meters; advanceClipDisplay smooths the clip value
 * between frames.
 */
#include "ui/panel/MeterDisplay.h"

#include "ui/panel/PanelGraphics.h"

#include <cmath>

namespace
{
const juce::Colour barBackground { 0xff0c0e12 };
// These two colours take no part from the palette, so the upper segments look the same in any
// palette.
const juce::Colour upperSegment { 0xffffbc2e };
const juce::Colour topSegment { 0xffff5c2c };

// Alpha of the ring drawn around each lit level segment.
constexpr juce::uint8 glowAlpha = 0x57;

int toInt (float value) { return juce::roundToInt (value); }

// Drops the fraction where toInt rounds: 2.7 gives 2 here and 3 there; the clip meter's scale uses
// this one.
int truncate (float value) { return static_cast<int> (value); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::plain)); }

// Sizes below are proportions and can go negative on a tiny panel; such a shape draws nothing.
void fillIfVisible (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        g.fillRect (r);
}

void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float corner, float thickness)
{
    // An empty or inverted bar draws neither fill nor outline.
    if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
        return;

    g.setColour (barBackground);
    g.fillRoundedRectangle (bar, corner);
    g.setColour (PanelGraphics::darkLine());
    g.drawRoundedRectangle (bar, corner, thickness);
}

} // namespace

//==============================================================================
void MeterDisplay::paintLevelMeter (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float leftLevel, float rightLevel, const juce::String& title, PanelGraphics::Parts parts)
{
    const auto fixedParts = PanelGraphics::drawsFixed (parts);
    const auto liveParts = PanelGraphics::drawsLive (parts);
    const auto& palette = *style.palette;
    const auto powerOn = style.powerOn;
    const auto [x, y, w, h] = PanelGraphics::boxOf (area);

    if (fixedParts)
        PanelGraphics::paintSectionPanel (g, style, area, 0.035f * h);

    // The inner box keeps 16% of the width on each side (0.16 + 0.68 + 0.16 = 1) and 5% of the
    // height top and bottom; for w = 100, h = 400 it is 68 wide and 360 tall, starting 20 down.
    const auto ix = x + 0.16f * w;
    const auto iw = juce::jmax (0.0f, 0.68f * w);
    const auto iy = y + 0.05f * h;
    const auto ih = juce::jmax (0.0f, 0.9f * h);

    // The title takes 11% of the inner height: 39.6 of 360 in that example.
    const auto a = juce::jmin (ih, 0.11f * ih);
    if (fixedParts)
    {
        g.setColour (powerOn ? palette.textColour : palette.dimTextColour);
        g.setFont (boldFont (juce::jmax (1.0f, juce::jmin (0.16f * w, 0.62f * a))));
        g.drawFittedText (title, toInt (ix), toInt (iy), toInt (iw), toInt (a), juce::Justification::centred, 1);
    }

    const auto r = ih - a;
    const auto y1 = iy + a;
    // The rest splits 77% for the bars and 23% for n, which sets the L/R letter size: 320.4 gives
    // m of about 246.7 and n of about 73.7.
    const auto m = juce::jmin (r, 0.77f * r);
    const auto n = r - m;

    const auto bt = y1 + 0.06f * m;
    const auto bb = bt + 0.88f * m;

    const auto mx = ix + 0.1f * iw;
    const auto mw = juce::jmax (0.0f, 0.8f * iw);
    // Two bars of 39% of the column with a 22% gap between them fill it exactly (0.39 + 0.22 +
    // 0.39 = 1).
    const auto bw = 0.39f * mw;
    const auto barTop = bt + 0.016f * h;
    const auto barHeight = 0.88f * m - 0.032f * h;

    // With power off no segment is lit.
    if (! powerOn)
        leftLevel = rightLevel = 0.0f;

    const auto q = style.scaledThickness (0.0014f);
    // The bar height, less fifteen q-wide gaps, is shared among levelSegments segments; segments
    // then step up by sh plus q each.
    const auto sh = (barHeight - 15.0f * q) / static_cast<float> (levelSegments);
    const auto sw = bw - 0.04f * w;

    const std::pair<float, float> bars[] = { { mx, leftLevel }, { mx + bw + 0.22f * mw, rightLevel } };

    for (const auto& [barX, level] : bars)
    {
        if (fixedParts)
            paintBar (g, { barX, barTop, bw, barHeight }, 0.18f * bw, style.scaledThickness (0.0014f));

        // A fixed-only pass stops after the troughs.
        if (! liveParts)
            continue;

        const auto lit = litSegmentCount (level, levelSegments);
        const auto barBottom = barTop + barHeight;

        for (int i = 0; i < levelSegments; ++i)
        {
            const auto fi = static_cast<float> (i);
            // Segment i counts up from the bottom: its lower edge sits i steps of sh + q above the
            // bar bottom, lifted by a further 2% of the width, and it starts 4 pixels inside the
            // bar.
            const juce::Rectangle<float> segment { barX + 4.0f, barBottom - (fi + 1.0f) * sh - fi * q - 0.02f * w, sw, sh };
            const auto isLit = i < lit;
            const auto colour = ! isLit ? palette.unlitSegmentColour
                                        : (powerOn ? segmentColour (palette, (fi + 1.0f) / static_cast<float> (levelSegments), levelBaseFactor) : palette.mutedColour);

            g.setColour (colour);
            fillIfVisible (g, segment);

            if (isLit)
            {
                // The glow is the segment grown by q on every side and outlined q thick, so it can
                // reach outside the segment by that much.
                const juce::Rectangle<float> glow { segment.getX() - q, segment.getY() - q, juce::jmax (0.0f, segment.getWidth() + 2.0f * q), juce::jmax (0.0f, segment.getHeight() + 2.0f * q) };

                if (! glow.isEmpty())
                {
                    g.setColour (colour.withAlpha (glowAlpha));
                    g.drawRect (glow, q);
                }
            }
        }
    }

    // Everything below is fixed.
    if (! fixedParts)
        return;

    const auto scaleColour = powerOn ? palette.mutedColour : palette.mutedColour.brighter (0.15f);

    g.setColour (powerOn ? palette.dimTextColour : palette.mutedColour.brighter (0.15f));
    g.setFont (boldFont (juce::jmax (1.0f, 0.6f * 0.18f * n)));
    const auto labels = channelLabelBounds (area);
    g.drawFittedText ("L", labels.left, juce::Justification::centred, 1);
    g.drawFittedText ("R", labels.right, juce::Justification::centred, 1);

    g.setColour (scaleColour);
    g.setFont (plainFont (juce::jmax (1.0f, 0.03f * h)));

    const auto st = bt + 0.02f * h;
    const auto sb = bb - 0.02f * h;
    // Six marks spread evenly from st to sb at k/5 of the span: st = 100, sb = 350 puts them at
    // 100, 150, ... 350, each in a box 0.036 h tall centred on its mark.
    const char* const marks[] = { "0", "-12", "-24", "-36", "-48", "-INF" };

    // The texts end where the column ends; on the left they keep clear of the panel's two outline
    // lines, the widest ("-INF") squeezed a little more to fit rather than shortened.
    const auto left = scaleTextLeft (area, style.scaledThickness (0.0014f));
    // The scale's right edge is the inner box's left edge, so the texts stay in the left margin.
    const auto right = toInt (x + 0.16f * w);

    // jmax keeps the width from going negative on a narrow meter.
    for (int k = 0; k < 6; ++k)
        g.drawFittedText (marks[k], left, toInt (st + static_cast<float> (k) * (sb - st) / 5.0f - 0.018f * h), juce::jmax (0, right - left), toInt (0.036f * h), juce::Justification::centredRight, 1, scaleMinimumHorizontalScale);
}

int MeterDisplay::scaleTextLeft (juce::Rectangle<float> area, float outlineThickness)
{
    // Past both outline lines plus one pixel, rounded up to a whole pixel: x = 10.2 with thickness
    // 1.5 gives 14.2, so 15.
    return static_cast<int> (std::ceil (area.getX() + 2.0f * outlineThickness + 1.0f));
}

void MeterDisplay::paintClipMeter (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float value, PanelGraphics::Parts parts)
{
    const auto fixedParts = PanelGraphics::drawsFixed (parts);
    const auto& palette = *style.palette;
    const auto powerOn = style.powerOn;
    const auto [x, y, w, h] = PanelGraphics::boxOf (area);

    if (fixedParts)
        PanelGraphics::paintSectionPanel (g, style, area, 0.05f * h);

    // Power off shows an empty meter and a 0% read-out.
    if (! powerOn)
        value = 0.0f;

    // Inner box: 18% side margins, 10% top inset, title band 18% of the inner height.
    const auto ix = x + 0.18f * w;
    const auto iw = juce::jmax (0.0f, 0.64f * w);
    const auto iy = y + 0.1f * h;
    const auto ih = 0.8f * h;
    const auto a = juce::jmin (ih, 0.18f * ih);
    const auto r = ih - a;

    if (fixedParts)
    {
        g.setColour ((powerOn ? palette.textColour : palette.dimTextColour).withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (boldFont (juce::jmax (1.0f, juce::jmin (0.18f * w, 0.35f * a))));
        // The title may wrap onto two lines.
        g.drawFittedText ("CLIP AMOUNT", toInt (ix), toInt (iy), toInt (iw), toInt (a), juce::Justification::centred, 2);
    }

    // The bar sits 16% into the inner box, 68% wide, starting 4% of the space under the title
    // below it and taking 92% of that space.
    const auto bx = ix + 0.16f * iw;
    const auto bw = 0.68f * iw;
    const auto by = iy + a + 0.04f * r;
    const auto bh = 0.92f * r;

    if (fixedParts)
        paintBar (g, { bx, by, bw, bh }, 0.1f * bw, style.scaledThickness (0.0014f));

    // Segments, scale and read-out change or may overlap: on a narrow meter the segments' fixed
    // inset reaches into the scale's text boxes, so the scale is drawn over them each frame.
    if (! PanelGraphics::drawsLive (parts))
        return;

    const auto q = style.scaledThickness (0.002f);
    const auto lit = litSegmentCount (value, clipSegments);
    // Eleven q-wide gaps and 3.5% of the height come off the bar before it is shared among
    // clipSegments segments.
    const auto sh = (bh - 11.0f * q - 0.035f * h) / static_cast<float> (clipSegments);

    for (int i = 0; i < clipSegments; ++i)
    {
        const auto fi = static_cast<float> (i);
        const auto isLit = i < lit;
        const auto colour = ! isLit ? palette.unlitSegmentColour
                                    : (powerOn ? segmentColour (palette, (fi + 1.0f) / static_cast<float> (clipSegments), clipBaseFactor) : palette.mutedColour);

        g.setColour (colour);
        // Segments start 5 pixels inside the bar and step up by sh + q from a bottom 1.8% of the
        // height above the bar's.
        fillIfVisible (g, { bx + 5.0f, by + bh - 0.018f * h - (fi + 1.0f) * sh - fi * q, bw - 0.06f * w, sh });
    }

    g.setColour (powerOn ? palette.dimTextColour.withAlpha (static_cast<juce::uint8> (0xcc))
                         : palette.mutedColour.brighter (0.15f).withAlpha (static_cast<juce::uint8> (0x99)));
    g.setFont (plainFont (juce::jmax (1.0f, 0.07f * bh)));

    // The scale texts start 2% of the width right of the bar.
    const auto left = truncate (bx + bw + 0.02f * w);
    const auto width = truncate (0.28f * w);
    const auto e = toInt (0.07f * h);

    // 100% hangs from the bar top and 0% rests on the bar bottom, so the end labels stay inside
    // the bar's height.
    g.drawFittedText ("100%", left, truncate (by), width, e, juce::Justification::topLeft, 1);

    // Each inner label is centred on its mark, so that it reads at the height it names.
    const auto halfBox = 0.5f * static_cast<float> (e);
    g.drawFittedText ("75%", left, toInt (by + 0.25f * bh - halfBox), width, e, juce::Justification::centredLeft, 1);
    g.drawFittedText ("50%", left, toInt (by + 0.5f * bh - halfBox), width, e, juce::Justification::centredLeft, 1);
    g.drawFittedText ("25%", left, toInt (by + 0.75f * bh - halfBox), width, e, juce::Justification::centredLeft, 1);
    g.drawFittedText ("0%", left, toInt (by + bh - static_cast<float> (e)), width, e, juce::Justification::bottomLeft, 1);

    g.setColour (powerOn ? palette.accentColour : palette.mutedColour);
    g.setFont (boldFont (juce::jmax (1.0f, 0.7f * 0.08f * h)));
    // The value is shown as a rounded percentage, 0.374 as "37%", centred on the bar's centre in a
    // box 0.6 w wide near the area's foot.
    g.drawFittedText (juce::String (juce::roundToInt (value * 100.0f)) + "%",
                      toInt (bx + bw / 2.0f - 0.3f * w),
                      toInt (y + 0.89f * h),
                      toInt (0.6f * w),
                      toInt (0.08f * h),
                      juce::Justification::centred,
                      1);
}

// Repeats paintLevelMeter's layout so the panel can place the letters without painting; a change
// there must be made here too.
MeterDisplay::ChannelLabels MeterDisplay::channelLabelBounds (juce::Rectangle<float> area)
{
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    const auto ix = area.getX() + 0.16f * w;
    const auto iw = juce::jmax (0.0f, 0.68f * w);
    const auto ih = juce::jmax (0.0f, 0.9f * h);
    const auto a = juce::jmin (ih, 0.11f * ih);
    const auto r = ih - a;
    const auto m = juce::jmin (r, 0.77f * r);
    const auto n = r - m;
    const auto titleBottom = y + 0.05f * h + a;
    const auto barTop = titleBottom + 0.06f * m + 0.016f * h;
    const auto mx = ix + 0.1f * iw;
    const auto mw = juce::jmax (0.0f, 0.8f * iw);

    // The strip under the bars is where the Input and Master knobs stand, so the letters go in the
    // free band between the title and the bars, centred in it.
    const auto labelHeight = 0.18f * n;
    // The letter box is centred on the midpoint between the title bottom and the bar top.
    const auto top = toInt (0.5f * (titleBottom + barTop) - 0.5f * labelHeight);
    // The left box covers the first 44% of the column; the right one starts 12% into the remaining
    // 56% and runs to the column's right edge (0.5072 + 0.4928 = 1).
    const auto rightX = mx + 0.44f * mw + 0.12f * 0.56f * mw;

    return { { toInt (mx), top, toInt (0.44f * mw), toInt (labelHeight) },
             { toInt (rightX), top, toInt (0.56f * mw - 0.12f * 0.56f * mw), toInt (labelHeight) } };
}

//==============================================================================
juce::Colour MeterDisplay::segmentColour (const PanelPalette& palette, float relativeHeight, float baseFactor)
{
    // Above 87.5% and above 68% of the height the fixed colours are used; below, the palette's
    // base colour gets brighter with height: brightness 0.6, baseFactor 0.9 and height 0.5 give
    // 0.6 × 0.95 = 0.57, capped at 1.
    if (relativeHeight > 0.875f)
        return topSegment;

    if (relativeHeight > 0.68f)
        return upperSegment;

    const auto& base = palette.meterBaseColour;
    const auto brightness = juce::jmin (1.0f, base.getBrightness() * (baseFactor + 0.1f * relativeHeight));
    return juce::Colour (base.getHue(), base.getSaturation(), brightness, base.getAlpha());
}

int MeterDisplay::litSegmentCount (float value, int numSegments)
{
    // Rounds to the nearest segment and clamps: 0.47 of 20 segments lights 9, while values below 0
    // or above 1 light none or all.
    return juce::jlimit (0, numSegments, juce::roundToInt (value * static_cast<float> (numSegments)));
}

float MeterDisplay::advanceClipDisplay (float current, float target)
{
    // Rises by 35% of the gap per call but falls by 10%, so peaks show at once and fade slowly:
    // from 0 towards 1 it goes 0.35 then 0.5775; from 0.5 towards 0 it goes 0.45 then 0.405. Below
    // 0.0005 it snaps to 0 so the decay ends.
    const auto next = current + (target - current) * (target > current ? 0.35f : 0.1f);
    return next < 0.0005f ? 0.0f : next;
}
