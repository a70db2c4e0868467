#include "ui/panel/PanelGraphics.h"

#include <cmath>

void PanelGraphics::fillRoundedVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top, juce::Colour bottom)
{
    const juce::ColourGradient gradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
    const auto corner = juce::jmin (cornerSize, area.getWidth() / 2.0f, area.getHeight() / 2.0f);

    // Whole pixel rows between the two rounded ends. Bands of whole rows meet without overlap only
    // where a logical pixel is a device pixel; at any other display scale the plain fill is used.
    const auto middleTop = std::ceil (area.getY() + corner);
    const auto middleBottom = std::floor (area.getBottom() - corner);
    const auto unitScale = std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f;

    if (! unitScale || ! top.isOpaque() || ! bottom.isOpaque() || middleBottom - middleTop < 2.0f || area.getWidth() < 1.0f)
    {
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (area, corner);
        return;
    }

    // Middle part: runs of rows that share one colour, each sampled at the row's centre.
    const auto colourOfRow = [&gradient, &area] (float row)
    { return gradient.getColourAtPosition (static_cast<double> ((row + 0.5f - area.getY()) / area.getHeight())); };

    auto bandStart = middleTop;
    auto bandColour = colourOfRow (middleTop);

    for (auto row = middleTop + 1.0f; row <= middleBottom; row += 1.0f)
    {
        const auto rowColour = row < middleBottom ? colourOfRow (row) : bandColour;

        if (row == middleBottom || rowColour != bandColour)
        {
            g.setColour (bandColour);
            g.fillRect (juce::Rectangle<float> (area.getX(), bandStart, area.getWidth(), row - bandStart));
            bandStart = row;
            bandColour = rowColour;
        }
    }

    // The rounded ends with the ordinary gradient fill, drawn with the same corner curves as a
    // rounded rectangle's outline (a cubic with handles at 0.45 of the corner size).
    const auto x1 = area.getX();
    const auto x2 = area.getRight();
    const auto y1 = area.getY();
    const auto y2 = area.getBottom();
    const auto handle = corner * 0.45f;

    juce::Path ends;
    ends.startNewSubPath (x1, y1 + corner);
    ends.cubicTo (x1, y1 + handle, x1 + handle, y1, x1 + corner, y1);
    ends.lineTo (x2 - corner, y1);
    ends.cubicTo (x2 - handle, y1, x2, y1 + handle, x2, y1 + corner);
    ends.lineTo (x2, middleTop);
    ends.lineTo (x1, middleTop);
    ends.closeSubPath();

    ends.startNewSubPath (x1, middleBottom);
    ends.lineTo (x2, middleBottom);
    ends.lineTo (x2, y2 - corner);
    ends.cubicTo (x2, y2 - handle, x2 - handle, y2, x2 - corner, y2);
    ends.lineTo (x1 + corner, y2);
    ends.cubicTo (x1 + handle, y2, x1, y2 - handle, x1, y2 - corner);
    ends.closeSubPath();

    g.setGradientFill (gradient);
    g.fillPath (ends);
}

void PanelGraphics::paintSectionPanel (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, float cornerSize)
{
    const auto& palette = *style.palette;
    const auto t = style.scaledThickness (0.0014f);
    const auto [x, y, w, h] = PanelGraphics::boxOf (area);

    fillRoundedVerticalGradient (g, area, cornerSize, palette.sectionColour.brighter (0.03f), palette.sectionColour.darker (0.02f));

    g.setColour (palette.sectionOutlineColour);
    g.drawRoundedRectangle (area, cornerSize, t);

    g.setColour (darkLine());
    g.drawRoundedRectangle (area.reduced (t), juce::jmax (0.0f, cornerSize - t), t);

    const juce::Colour sheenTop { 0x0affffff };
    const juce::Colour sheenBottom { 0x00ffffff };
    g.setGradientFill (juce::ColourGradient (sheenTop, x + w / 2.0f, y, sheenBottom, x + w / 2.0f, y + 0.16f * h, false));
    g.fillRoundedRectangle ({ x, y, w, juce::jmin (h, 0.16f * h) }, cornerSize);
}
