/*
 * Lays out the three read-outs side by side in equal cells and feeds them the current figures.
 * refresh pulls input and output short-term loudness and the output true peak from the shared
 * LoudnessReadouts, using the ceiling callback, when given, as the true-peak limit. It runs once
 * on construction, and later figures show only when it is called again. resized shrinks all three
 * read-outs' text heights by one common factor, so the widest text of any of them fits.
 */
#include "ui/shell/LoudnessReadoutRow.h"

#include <array>

LoudnessReadoutRow::LoudnessReadoutRow (LoudnessReadouts& readoutsToShow, std::function<float()> ceilingDb) :
    readouts (readoutsToShow),
    ceiling (std::move (ceilingDb))
{
    input.setTooltip ("Input loudness, short-term (the last 3 seconds), in LUFS");
    output.setTooltip ("Output loudness, short-term (the last 3 seconds), in LUFS");
    truePeak.setTooltip ("Highest true peak of the output since the last reset, in dBTP. Red above 0 dBTP; marked when above "
                         "the ceiling, which Mix and Master (after the ceiling) can take the output past. Click to reset.");
    truePeak.setWarnsAboveZero (true);

    for (auto* r : { &input, &output, &truePeak })
        addAndMakeVisible (*r);

    // Shows the current figures from the first paint on, not only after the first refresh from
    // outside.
    refresh();
}

void LoudnessReadoutRow::refresh()
{
    input.setValue (readouts.getInputShortTermLufs());
    output.setValue (readouts.getOutputShortTermLufs());
    // Without a ceiling callback the true peak has no limit and never shows the mark.
    truePeak.setLimit (ceiling != nullptr ? ceiling() : LoudnessReadouts::nothing);
    truePeak.setValue (readouts.getOutputTruePeakDb());
}

void LoudnessReadoutRow::resized()
{
    const std::array<LoudnessReadout*, 3> cells { &input, &output, &truePeak };
    const auto h = static_cast<float> (getHeight());
    const auto margin = textMarginFor (h);
    const auto gap = gapFor (h);

    // Text widths grow in proportion to the text heights: measured at the preferred heights, they
    // give the scale at which every read-out's widest text fits with its margins.
    auto captionHeight = preferredCaptionProportion * h;
    auto valueHeight = preferredValueProportion * h;
    float widest = 0.0f;

    for (auto* cell : cells)
        widest = juce::jmax (widest, cell->getWidestTextWidth (captionHeight, valueHeight));

    // A width of 300 with a 6 px gap gives (300 - 12) / 3 = 96 px per cell.
    const auto cellWidth = static_cast<float> (getWidth() - (static_cast<int> (cells.size()) - 1) * gap) / static_cast<float> (cells.size());
    const auto roomForText = cellWidth - 2.0f * margin;

    // Text that already fits keeps the preferred heights; the text is never enlarged.
    if (widest > 0.0f && widest > roomForText)
    {
        // Glyph widths do not scale quite linearly (hinting, rounding): a few per cent in hand.
        const auto scale = juce::jmax (0.0f, 0.96f * roomForText / widest);
        captionHeight *= scale;
        valueHeight *= scale;
    }

    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto left = juce::roundToInt (static_cast<float> (i) * (cellWidth + static_cast<float> (gap)));
        // The last cell ends at the full width, so rounding leaves no strip at the right; with 96
        // px cells and 6 px gaps the cells start at 0, 102 and 204.
        const auto right = i + 1 == cells.size() ? getWidth() : juce::roundToInt (static_cast<float> (i) * (cellWidth + static_cast<float> (gap)) + cellWidth);
        cells[i]->setTextHeights (captionHeight, valueHeight);
        cells[i]->setBounds (left, 0, juce::jmax (0, right - left), getHeight());
    }
}
