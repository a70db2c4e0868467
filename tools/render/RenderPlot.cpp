/*
 * Draws one render's picture onto a fixed 1500x820 software image and saves it as a PNG. The input
 * and output peak envelopes are stacked on the left, the measured transfer curve fills a
 * near-square pane on the right, and below them run an optional loudness caption and a time axis.
 * Envelope is fed block by block while the audio streams and keeps only a per-bucket maximum, so
 * every block has to be added, in order, before draw is called. writePng writes through a
 * temporary file beside the target, so a failed write leaves the target as it was.
 */
#include "render/RenderPlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const juce::Colour background (0xff16181c);
const juce::Colour paneColour (0xff1f2228);
const juce::Colour gridColour (0xff3a3f48);
const juce::Colour textColour (0xffd8dbe0);
const juce::Colour inputColour (0xff5d8fd8);
const juce::Colour outputColour (0xffe8923a);
const juce::Colour targetColour (0xff7fd67a);

// The shape runs left to right along the upper edge of the peaks and back right to left along the
// mirrored lower edge, then closes, giving a fill symmetric about the centre line. Each point sits
// at the centre of its bucket, step * (i + 0.5). Peaks are capped at 1.1, so overs show just past
// the 0 dBFS line instead of reaching beyond it without bound.
void drawEnvelopePane (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& peaks, juce::Colour colour, const juce::String& label)
{
    g.setColour (paneColour);
    g.fillRect (area);

    const float centre = area.getCentreY();
    // The 4 px margin keeps the full-scale lines off the pane's top and bottom edges.
    const float halfHeight = area.getHeight() * 0.5f - 4.0f;

    // Reference lines at 0 dBFS and -6 dBFS.
    g.setColour (gridColour);
    for (float level : { 1.0f, 0.5f })
    {
        g.drawHorizontalLine (juce::roundToInt (centre - level * halfHeight), area.getX(), area.getRight());
        g.drawHorizontalLine (juce::roundToInt (centre + level * halfHeight), area.getX(), area.getRight());
    }
    g.drawHorizontalLine (juce::roundToInt (centre), area.getX(), area.getRight());

    if (! peaks.empty())
    {
        juce::Path shape;
        const float step = area.getWidth() / static_cast<float> (peaks.size());
        shape.startNewSubPath (area.getX(), centre);
        for (size_t i = 0; i < peaks.size(); ++i)
            shape.lineTo (area.getX() + step * (static_cast<float> (i) + 0.5f), centre - std::min (peaks[i], 1.1f) * halfHeight);
        for (size_t i = peaks.size(); i-- > 0;)
            shape.lineTo (area.getX() + step * (static_cast<float> (i) + 0.5f), centre + std::min (peaks[i], 1.1f) * halfHeight);
        shape.closeSubPath();
        g.setColour (colour.withAlpha (0.85f));
        g.fillPath (shape);
    }

    g.setColour (textColour);
    g.setFont (juce::FontOptions (15.0f));
    g.drawText (label, area.reduced (8.0f, 4.0f), juce::Justification::topLeft);
}

// Both axes map the same dB range, lowestInputDb to highestInputDb, linearly onto the inner plot
// area. toY clamps output levels into that range, while toX does not clamp.
void drawTransferPane (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<MeasuredTransferCurve::Point>& curve)
{
    g.setColour (paneColour);
    g.fillRect (area);

    const auto lo = MeasuredTransferCurve::lowestInputDb;
    const auto hi = MeasuredTransferCurve::highestInputDb;
    // The margins leave room for the dB labels at the left, the time-free axis labels below and
    // the title at the top.
    const auto plot = area.reduced (44.0f, 30.0f).withTrimmedTop (10.0f);
    auto toX = [&] (float db)
    { return plot.getX() + (db - lo) / (hi - lo) * plot.getWidth(); };
    auto toY = [&] (float db)
    { return plot.getBottom() - (juce::jlimit (lo, hi, db) - lo) / (hi - lo) * plot.getHeight(); };

    g.setFont (juce::FontOptions (12.0f));
    // Grid lines and labels are drawn every 6 dB starting from lo; the 0.01 slack lets hi itself
    // be drawn despite floating-point drift in the sum.
    for (float db = lo; db <= hi + 0.01f; db += 6.0f)
    {
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (toX (db)), plot.getY(), plot.getBottom());
        g.drawHorizontalLine (juce::roundToInt (toY (db)), plot.getX(), plot.getRight());
        g.setColour (textColour.withAlpha (0.7f));
        g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (toX (db) - 20.0f, plot.getBottom() + 2.0f, 40.0f, 16.0f), juce::Justification::centred);
        g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (plot.getX() - 42.0f, toY (db) - 8.0f, 38.0f, 16.0f), juce::Justification::centredRight);
    }

    // Unity: where the curve leaves this line the settings change the level.
    juce::Path unity;
    unity.startNewSubPath (toX (lo), toY (lo));
    unity.lineTo (toX (hi), toY (hi));
    juce::Path dashed;
    const float dashes[] = { 5.0f, 5.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, unity, dashes, 2);
    g.setColour (textColour.withAlpha (0.4f));
    g.fillPath (dashed);

    if (! curve.empty())
    {
        juce::Path line;
        line.startNewSubPath (toX (curve.front().inputDb), toY (curve.front().outputDb));
        for (const auto& point : curve)
            line.lineTo (toX (point.inputDb), toY (point.outputDb));
        g.setColour (outputColour);
        g.strokePath (line, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (textColour);
    g.setFont (juce::FontOptions (15.0f));
    g.drawText ("Transfer (1 kHz peak, dBFS in / out)", area.reduced (8.0f, 4.0f), juce::Justification::topLeft);
}
} // namespace

// total is at least 1, so an empty input cannot cause a division by zero in add.
RenderPlot::Envelope::Envelope (juce::int64 totalSamples, int numBuckets) :
    total (std::max<juce::int64> (1, totalSamples)), peaks (static_cast<size_t> (numBuckets), 0.0f)
{
}

// position carries over between calls. Sample p lands in bucket p * buckets / total, capped at the
// last bucket, so samples past totalSamples pile into the last one. For example, with total 44100
// and 900 buckets, sample 44099 goes to bucket 899. Each bucket keeps the largest magnitude over
// all channels.
void RenderPlot::Envelope::add (const juce::AudioBuffer<float>& block, int numSamples)
{
    const auto buckets = static_cast<juce::int64> (peaks.size());
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto bucket = static_cast<size_t> (std::min (buckets - 1, position * buckets / total));
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            peaks[bucket] = std::max (peaks[bucket], std::abs (block.getSample (ch, i)));
    }
}

// A non-finite loudness reads "-inf LUFS". The gain gets a "+" at zero and above, while a gain of
// -2.5 reads "at input -2.50 dB".
juce::String RenderPlot::loudnessCaption (const Loudness& loudness)
{
    const auto achieved = std::isfinite (loudness.achievedLufs) ? juce::String (loudness.achievedLufs, 2) + " LUFS" : juce::String ("-inf LUFS");
    return "Loudness target " + juce::String (loudness.targetLufs, 1) + " LUFS, achieved " + achieved + " at input "
           + (loudness.inputGainDb >= 0.0 ? "+" : "") + juce::String (loudness.inputGainDb, 2) + " dB";
}

juce::Image RenderPlot::draw (const Envelope& input,
                              const Envelope& output,
                              const std::vector<MeasuredTransferCurve::Point>& curve,
                              const juce::String& title,
                              const juce::String& subtitle,
                              double lengthSeconds,
                              const std::optional<Loudness>& loudness)
{
    // The image has a fixed size and no alpha channel, and is cleared before the background is
    // filled.
    juce::Image image (juce::Image::RGB, 1500, 820, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    auto area = image.getBounds().toFloat().reduced (20.0f);
    g.setColour (textColour);
    g.setFont (juce::FontOptions (20.0f, juce::Font::bold));
    g.drawText (title, area.removeFromTop (28.0f), juce::Justification::centredLeft);
    g.setFont (juce::FontOptions (13.0f));
    g.setColour (textColour.withAlpha (0.8f));
    g.drawFittedText (subtitle, area.removeFromTop (34.0f).toNearestInt(), juce::Justification::topLeft, 2);
    area.removeFromTop (4.0f);

    // The right pane's width comes from the remaining height, which keeps the transfer pane close
    // to square whatever the title takes.
    auto right = area.removeFromRight (area.getHeight() - 24.0f);
    area.removeFromRight (20.0f);
    auto timeAxis = area.removeFromBottom (22.0f);
    auto top = area.removeFromTop (area.getHeight() * 0.5f).withTrimmedBottom (6.0f);
    auto bottom = area.withTrimmedTop (6.0f);

    drawEnvelopePane (g, top, input.getPeaks(), inputColour, "Input (peak envelope)");
    drawEnvelopePane (g, bottom, output.getPeaks(), outputColour, "Output (peak envelope)");
    drawTransferPane (g, right, curve);

    if (loudness.has_value())
    {
        // Beside the output it describes, in a box of its own colour so it reads at a glance.
        const auto caption = loudnessCaption (*loudness);
        g.setFont (juce::FontOptions (15.0f, juce::Font::bold));
        // The box sits at the top right of the output pane. It is at most 520 px wide and leaves
        // 220 px on the left for the pane's own label.
        const auto box = bottom.reduced (8.0f, 4.0f).removeFromTop (24.0f).removeFromRight (std::min (bottom.getWidth() - 220.0f, 520.0f));
        g.setColour (background.withAlpha (0.85f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (targetColour);
        g.drawRoundedRectangle (box, 4.0f, 1.5f);
        g.drawText (caption, box.reduced (8.0f, 0.0f), juce::Justification::centredRight);
    }

    g.setColour (textColour.withAlpha (0.7f));
    g.setFont (juce::FontOptions (12.0f));
    const int ticks = 6;
    // Seven labels at equal steps of lengthSeconds: 12 s gives 0.0, 2.0, ... 12.0 s.
    for (int i = 0; i <= ticks; ++i)
    {
        const float x = timeAxis.getX() + timeAxis.getWidth() * static_cast<float> (i) / ticks;
        g.drawText (juce::String (lengthSeconds * i / ticks, 1) + " s", juce::Rectangle<float> (x - 30.0f, timeAxis.getY(), 60.0f, 18.0f), juce::Justification::centred);
    }
    return image;
}

// The stream lives in its own scope, so it is closed before the temporary file replaces the
// target. On any early false return, TemporaryFile deletes its file when it goes out of scope.
bool RenderPlot::writePng (const juce::Image& image, const juce::File& target)
{
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk())
            return false;
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, stream))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
