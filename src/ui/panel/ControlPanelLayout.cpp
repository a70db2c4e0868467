// The panel's geometry: where resized puts every child, and the areas paint draws into.
#include "ui/panel/ControlPanel.h"

#include <array>
#include <cmath>

namespace
{
int toInt (float value) { return juce::roundToInt (value); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

/** Segments side by side in equal cells from x across rowWidth; the last one takes what the
    rounding left. */
template <std::size_t numButtons>
void placeSegmentRow (std::array<juce::TextButton, numButtons>& buttons, float x, float rowWidth, int y, int height)
{
    // Each x is rounded separately from x + i·cell, so rounding never accumulates along the row.
    // For example, x 10, rowWidth 100 and 3 buttons give x positions 10, 43 and 77, each 33 wide.
    const auto cell = rowWidth / static_cast<float> (numButtons);

    for (std::size_t i = 0; i < numButtons; ++i)
    {
        const auto width = i + 1 < numButtons ? cell : rowWidth - static_cast<float> (numButtons - 1) * cell;
        buttons[i].setBounds (toInt (x + static_cast<float> (i) * cell), y, toInt (width), height);
    }
}
} // namespace

// Cuts the panel into fractions of its size: margins of 2.2% of the width and 2% of the height, a
// header of 11% of the full height, then 76% of what remains for the main part and the rest for
// the bottom row. At 1000×600 the area is 956×576 at (22, 12), the header is 66, the main part
// 387.6 and the bottom 122.4.
void ControlPanel::resized()
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    auto area = juce::Rectangle<float> (0.0f, 0.0f, W, H).reduced (0.022f * W, 0.02f * H);
    const auto A = area.getWidth();

    area.removeFromTop (0.11f * H);
    auto main = area.removeFromTop (0.76f * area.getHeight());
    auto bottom = area;

    auto work = main.reduced (0.0f, 0.009f * H);

    // The input and output meter columns each take 12.8% of the usable width A, each followed by a
    // gap of 1% of the full width.
    inputColumn = work.removeFromLeft (0.128f * A);
    work.removeFromLeft (0.01f * W);
    outputColumn = work.removeFromRight (0.128f * A);
    work.removeFromRight (0.01f * W);

    // The knob column takes 14.6% of A from the right of what is left; the centre gets the
    // remainder, inset by 1% of the width on each side.
    layoutKnobColumn (work.removeFromRight (0.146f * A));
    work.removeFromRight (0.008f * W);
    layoutCentre (work.reduced (0.01f * W, 0.0f));
    // Must run before layoutMeterKnobs and the power button, which read inputColumn and
    // outputColumn as set above.
    layoutBottomRow (bottom, A);
    layoutMeterKnobs();

    {
        // The power button is a square of side min (8% H, 4.4% W), centred on the output column
        // and raised 0.72 of its side above it. At 1000×600, s = min (48, 44) = 44.
        const auto s = juce::jmin (0.08f * H, 0.044f * W);
        powerButton.setBounds (toInt (outputColumn.getX() + 0.5f * outputColumn.getWidth() - 0.5f * s),
                               toInt (outputColumn.getY() - 0.72f * s),
                               toInt (s),
                               toInt (s));
    }

    // Runs after every knob has been placed, since each label takes its knob's final bounds.
    for (auto& knob : knobs)
        placeValueLabel (knob.getValueLabel(), knob.getSlider().getBounds(), &knob == &getKnob (shapeKnob));

    // The fixed parts follow the size and the knob bounds set above.
    fixedLayer = {};
}

// Ceiling, Drive and Mix in three cells with two gaps.
void ControlPanel::layoutKnobColumn (juce::Rectangle<float> knobColumn)
{
    auto cells = knobColumn.reduced (0.06f * knobColumn.getWidth(), 0.05f * knobColumn.getHeight());
    const auto gap = 0.045f * cells.getHeight();
    // Three cells and two gaps, each gap 4.5% of the inset height. The third cell is whatever
    // remains after two cells and two gaps, which matches cellHeight up to float rounding.
    const auto cellHeight = (cells.getHeight() - 2.0f * gap) / 3.0f;

    const auto cell1 = cells.removeFromTop (cellHeight);
    cells.removeFromTop (gap);
    const auto cell2 = cells.removeFromTop (cellHeight);
    cells.removeFromTop (gap);

    placeKnob (getKnob (ceilingKnob).getSlider(), cell1);
    placeKnob (getKnob (driveKnob).getSlider(), cell2);
    placeKnob (getKnob (mixKnob).getSlider(), cells);
}

// The mode buttons and Shape above the transfer display.
void ControlPanel::layoutCentre (juce::Rectangle<float> centre)
{
    auto inner = centre.reduced (0.04f * centre.getWidth(), 0.08f * centre.getHeight());

    // The top 20% of the inset centre is the mode row: its left 46% holds the mode buttons and the
    // rest holds Shape.
    auto modeRow = inner.removeFromTop (0.2f * inner.getHeight());
    const auto rowY = modeRow.getY();
    const auto rowHeight = modeRow.getHeight();
    const auto modeArea = modeRow.removeFromLeft (0.46f * modeRow.getWidth());
    const auto shapeArea = modeRow;

    // The buttons span 96% of the mode area and sit low in the row, from 56% to 90% of its height.
    placeSegmentRow (modeButtons, modeArea.getX(), 0.96f * modeArea.getWidth(), toInt (rowY + 0.56f * rowHeight), toInt (0.34f * rowHeight));

    // The Shape square has side min (72% of row height, 22% of its area's width). It is centred,
    // nudged right by 1% of the area's width and raised by 20% of the row height.
    const auto s = juce::jmin (0.72f * rowHeight, 0.22f * shapeArea.getWidth());
    getKnob (shapeKnob).getSlider().setBounds (toInt (shapeArea.getX() + (shapeArea.getWidth() - s) / 2.0f + 0.01f * shapeArea.getWidth()),
                                               toInt (rowY + (rowHeight - s) / 2.0f - 0.2f * rowHeight),
                                               toInt (s),
                                               toInt (s));
}

// Edge, Low Protect, the oversampling buttons and the brand block; A is the usable width.
void ControlPanel::layoutBottomRow (juce::Rectangle<float> bottom, float A)
{
    const auto W = static_cast<float> (getWidth());

    // The brand block takes the right 28% of A. removeFromRight leaves bottom's height unchanged,
    // so the vertical inset uses the full band height.
    brandArea = bottom.removeFromRight (0.28f * A);
    brandArea = brandArea.reduced (0.02f * brandArea.getWidth(), 0.08f * bottom.getHeight());

    auto row = bottom;
    row.removeFromRight (0.012f * W);
    // Each fraction is taken of the row's width as it stands at that point, so later cells are
    // fractions of an already narrowed row.
    row.removeFromLeft (0.04f * row.getWidth());
    row.removeFromLeft (0.0048f * W);
    const auto edgeCell = row.removeFromLeft (0.19f * row.getWidth());
    row.removeFromLeft (0.012f * W);
    const auto lowCell = row.removeFromLeft (0.21f * row.getWidth());
    row.removeFromLeft (0.012f * W);
    const auto osRow = row;

    // Centres a knob horizontally in its cell and vertically in the whole bottom band.
    const auto placeInBottomRow = [&bottom] (juce::Component& knob, juce::Rectangle<float> cell, float side)
    {
        knob.setBounds (toInt (cell.getX() + (cell.getWidth() - side) / 2.0f),
                        toInt (bottom.getY() + (bottom.getHeight() - side) / 2.0f),
                        toInt (side),
                        toInt (side));
    };

    // Edge's side is min (60% of band height, 88% of cell width); Low Protect uses 68% of its
    // wider cell.
    placeInBottomRow (getKnob (edgeKnob).getSlider(), edgeCell, juce::jmin (0.6f * bottom.getHeight(), 0.88f * edgeCell.getWidth()));
    placeInBottomRow (getKnob (lowProtectKnob).getSlider(), lowCell, juce::jmin (0.6f * bottom.getHeight(), 0.68f * lowCell.getWidth()));

    // The oversampling buttons span 80% of the remaining row, starting 8% in, and are 22% of the
    // band tall, centred vertically (top at 50% - 11%).
    placeSegmentRow (oversamplingButtons,
                     osRow.getX() + 0.08f * osRow.getWidth(),
                     0.8f * osRow.getWidth(),
                     toInt (bottom.getY() + 0.5f * bottom.getHeight() - 0.11f * bottom.getHeight()),
                     toInt (0.22f * bottom.getHeight()));
}

// Input and Master under their meters share one size, taken from the input column.
void ControlPanel::layoutMeterKnobs()
{
    struct MeterKnobArea
    {
        juce::Rectangle<float> inner, rest;
    };

    // Skips the inset, then 11% for the meter title, then 72% of what remains for the meter; the
    // last part is where the knob goes.
    const auto knobAreaOf = [] (juce::Rectangle<float> column)
    {
        const auto inner = column.reduced (0.16f * column.getWidth(), 0.1f * column.getHeight());
        auto rest = inner;
        rest.removeFromTop (0.11f * rest.getHeight()); // meter title
        rest.removeFromTop (0.72f * rest.getHeight()); // meter
        return MeterKnobArea { inner, rest };
    };

    const auto inputArea = knobAreaOf (inputColumn);
    const auto outputArea = knobAreaOf (outputColumn);
    // The side comes from the input column alone, so Input and Master are always the same size.
    const auto side = juce::jmin (0.92f * 0.78f * inputArea.rest.getHeight(), 0.92f * inputArea.inner.getWidth());

    const auto placeUnderMeter = [side] (juce::Component& knob, const MeterKnobArea& meterArea)
    {
        // Centres the knob in a slot k high that starts 18% down the remaining area, then nudges
        // it down by 2% of k.
        const auto k = 0.78f * meterArea.rest.getHeight();
        knob.setBounds (toInt (meterArea.inner.getX() + (meterArea.inner.getWidth() - side) / 2.0f),
                        toInt (meterArea.rest.getY() + 0.18f * meterArea.rest.getHeight() + (k - side) / 2.0f + 0.02f * k),
                        toInt (side),
                        toInt (side));
    };

    placeUnderMeter (getKnob (inputKnob).getSlider(), inputArea);
    placeUnderMeter (getKnob (masterKnob).getSlider(), outputArea);
}

void ControlPanel::placeKnob (juce::Component& knob, juce::Rectangle<float> cell)
{
    // A square of side min (84% width, 72% height), centred and raised by 1% of the cell height. A
    // 100×150 cell gives s = min (84, 108) = 84.
    const auto s = juce::jmin (0.84f * cell.getWidth(), 0.72f * cell.getHeight());
    knob.setBounds (toInt (cell.getX() + (cell.getWidth() - s) / 2.0f),
                    toInt (cell.getY() + (cell.getHeight() - s) / 2.0f - 0.01f * cell.getHeight()),
                    toInt (s),
                    toInt (s));
}

//==============================================================================
void ControlPanel::placeValueLabel (EditableValueLabel& label, juce::Rectangle<int> knobBounds, bool shapeVariant)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    const auto shorter = juce::jmin (W, H);
    const auto knobBottom = static_cast<float> (knobBounds.getBottom());

    // Labels are 3% of H tall (3.3% for Shape). Shape's label starts above its knob's bottom edge
    // by max (1, 0.14% of the shorter side); the others start exactly at the bottom. At 1000×600 a
    // label is 18 px tall with a 10.8 px font.
    const auto height = shapeVariant ? std::round (0.033f * H) : std::round (0.03f * H);
    const auto top = shapeVariant ? std::round (knobBottom - juce::jmax (1.0f, 0.0014f * shorter)) : knobBottom;

    label.setBounds (knobBounds.getX(), static_cast<int> (top), knobBounds.getWidth(), static_cast<int> (height));
    label.setFont (boldFont (juce::jmax (1.0f, 0.018f * shorter)));
}

ControlPanel::ContentAreas ControlPanel::getContentAreas() const
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    // Vertical bands.
    const auto usableHeight = juce::jmax (0.0f, 0.96f * H);
    // Uses its own rules rather than the child bounds: 96% of H is usable, the header is 11% of H,
    // and main is 76% of the rest with 6 px trimmed top and bottom. The bottom strip starts 0.5%
    // of H below main. Sizes are clamped so a tiny panel gives empty rectangles, not negative
    // ones.
    const auto header = juce::jmin (usableHeight, 0.11f * H);
    const auto rest = usableHeight - header;
    const auto mainHeight = juce::jmin (rest, 0.76f * rest);
    const auto my = 0.02f * H + header + 6.0f;
    const auto mh = juce::jmax (0.0f, mainHeight - 12.0f);
    const auto by = 0.02f * H + header + mainHeight + 0.005f * H;
    const auto bh = juce::jmax (0.0f, rest - mainHeight - 0.01f * H);

    // Columns.
    const auto A = juce::jmax (0.0f, 0.956f * W);
    const auto x0 = 0.022f * W;
    const auto lw = juce::jmin (A, 0.128f * A);
    const auto gap = juce::jmin (A - lw, 0.01f * W);
    const auto l = A - lw - gap;
    const auto rw = juce::jmin (l, 0.128f * A);
    const auto rightX = x0 + lw + gap + l - rw;

    // The centre width is l - rw minus 1% W, 11% A for the knob column, 0.8% W and 2% W of
    // margins, each step clamped at 0. At 1000×600: 701.3 → 691.3 → 586.1 → 578.1 → 558.1, with cx
    // = 164.4.
    auto cw = l - rw;
    cw -= juce::jmin (cw, 0.01f * W);
    cw -= juce::jmin (cw, 0.11f * A);
    cw -= juce::jmin (cw, 0.008f * W);
    cw = juce::jmax (0.0f, cw - 0.02f * W);
    const auto cx = x0 + lw + gap + 0.01f * W;

    // The clip meter sits inside the centre: q is 92% of its width, v 84% of main's height and z
    // 18% of v. The meter starts at 4% + 84.5% of q across and is 16% of q wide. It starts below z
    // plus 10% of the rest and spans 72% of v - z.
    const auto q = juce::jmax (0.0f, 0.92f * cw);
    const auto v = juce::jmax (0.0f, 0.84f * mh);
    const auto z = juce::jmin (v, 0.18f * v);

    ContentAreas areas;
    areas.inputMeter = { x0, my, lw, mh };
    areas.outputMeter = { rightX, my, rw, mh };
    areas.centreSection = { cx, my, cw, mh };
    areas.clipMeter = { cx + 0.04f * cw + 0.845f * q, my + 0.08f * mh + z + 0.1f * (v - z), 0.16f * q, 0.72f * (v - z) };
    areas.bottomStrip = { x0, by, A, bh };
    return areas;
}
