/*
 * Models and paints the centre section's transfer graph. curveInputsFor turns plain control values
 * into the chain's mapped gains and curve coefficients. transferCurveValue runs one input sample
 * through the curve, the drive gain and a symmetric ceiling. transferCurveY turns a graph position
 * into a 0 ... 1 height. paintTransferDisplay draws the fixed frame, captions, grid and diagonal,
 * then samples transferCurveY at numCurvePoints points for the filled, glowing curve and its axis
 * captions.
 */
#include "ui/panel/TransferDisplay.h"

#include "dsp/TransferCurve.h"
#include "dsp/chain/BlockControls.h"

#include <cmath>

namespace
{
const juce::Colour graphBackground { 0xff0b0d11 };
const juce::Colour graphOutline { 0x8c000000 };
const juce::Colour diagonalColour { 0x59ffffff };

// toInt rounds to nearest, while truncate drops the fraction toward zero: 12.7 gives 13 and 12
// respectively.
int toInt (float value) { return juce::roundToInt (value); }

int truncate (float value) { return static_cast<int> (value); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle caps = juce::PathStrokeType::rounded;

} // namespace

TransferDisplay::CurveInputs TransferDisplay::curveInputsFor (const ChainControls& controls)
{
    const auto targets = BlockControls::mapControls (controls);
    // The mode arrives as a float. It is rounded to nearest (1.6 becomes 2), then clamped into the
    // curve's range of modes.
    const auto mode = TransferCurve::clampMode (static_cast<int> (std::lround (controls[Parameter::mode])));

    CurveInputs inputs;
    // Gains are read from the mapped targets by the chain's smoother slots, so the graph uses the
    // same mapping as the chain.
    inputs.inputGain = targets[BlockControls::inputGainSmoother];
    inputs.mode = mode;
    inputs.curve = TransferCurve::computeCurveParams (targets[BlockControls::shapeSmoother], mode);
    inputs.driveGain = targets[BlockControls::outputGainSmoother];
    inputs.ceilingGain = targets[BlockControls::ceilingSmoother];
    return inputs;
}

float TransferDisplay::transferCurveValue (float u, const CurveInputs& inputs)
{
    const auto y = TransferCurve::applyCurve (u, inputs.curve, inputs.mode) * inputs.driveGain;
    // The output is clipped symmetrically to plus or minus ceilingGain. With a ceiling of 0.8, 1.2
    // becomes 0.8 and -1.2 becomes -0.8.
    return y < -inputs.ceilingGain ? -inputs.ceilingGain : juce::jmin (inputs.ceilingGain, y);
}

float TransferDisplay::transferCurveY (float x, const CurveInputs& inputs)
{
    // The horizontal axis spans -1 ... +1 before the input gain.
    const auto y = transferCurveValue ((2.0f * x - 1.0f) * inputs.inputGain, inputs);
    // The output is clamped to -1 ... 1, then flipped. An output of 1 maps to 0 (top), 0 maps to
    // 0.5 and -1 maps to 1 (bottom). For example, x = 0.75 with an input gain of 1 feeds u = 0.5.
    return 1.0f - (juce::jlimit (-1.0f, 1.0f, y) + 1.0f) / 2.0f;
}

void TransferDisplay::paintTransferDisplay (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, const CurveInputs& inputs, PanelGraphics::Parts parts)
{
    const auto& palette = *style.palette;
    const auto powerOn = style.powerOn;

    const auto [x, y, w, h] = PanelGraphics::boxOf (area);

    // The content sits 5 % in from each side. hb is a header band of 18 % of the inner height, and
    // mw is the MODE column at 38.5 % of the width.
    const auto fx = x + 0.05f * w;
    const auto gw = juce::jmax (0.0f, 0.9f * w);
    const auto top = y + 0.06f * h;
    const auto gh = juce::jmax (0.0f, 0.88f * h);
    const auto hb = juce::jmin (gh, 0.18f * gh);
    const auto mw = juce::jmin (gw, 0.385f * gw);

    const auto r = gh - hb;
    const auto c = juce::jmin (r, 0.026f * h);
    // The graph box starts below the header band, a gap c and 4 pixels. c is 2.6 % of the area's
    // height, capped at what remains. D leaves a further 8 pixels below and is clamped at zero. E
    // takes 82 % of the inner width.
    const auto gy = top + hb + c + 4.0f;
    const auto E = 0.82f * gw;
    const auto D = juce::jmax (0.0f, r - c - 8.0f);

    // Everything up to the grid and the diagonal stays the same between frames.
    if (PanelGraphics::drawsFixed (parts))
    {
        PanelGraphics::paintSectionPanel (g, style, area, 0.04f * h);

        g.setColour ((powerOn ? palette.textColour : palette.dimTextColour).withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (boldFont (juce::jmax (1.0f, 0.32f * hb)));
        g.drawFittedText ("MODE", toInt (fx), toInt (top), toInt (mw), toInt (0.72f * hb), juce::Justification::centred, 1);
        // SHAPE starts 20 % of the way into the width beyond the MODE column and uses the full
        // header height.
        g.drawFittedText ("SHAPE", truncate (fx + mw + 0.2f * (gw - mw)), truncate (top), truncate (gw - mw), truncate (hb), juce::Justification::centred, 1);

        const juce::Rectangle<float> graph { fx, gy, E, D };

        g.setColour (graphBackground);
        g.fillRoundedRectangle (graph, 0.045f * D);
        g.setColour (graphOutline);
        g.drawRoundedRectangle (graph, 0.045f * D, style.scaledThickness (0.0017f));

        if (powerOn)
        {
            g.setColour (palette.gridColour);

            // Seven lines each way split the box into eighths. Each line's position is rounded to
            // a whole pixel so that its 1-pixel width stays sharp.
            for (int i = 1; i <= 7; ++i)
            {
                const auto fi = static_cast<float> (i);

                // The tests skip filling lines across a box with no height or width.
                if (D > 0.0f)
                    g.fillRect (juce::Rectangle<float> (static_cast<float> (toInt (fx + fi * E / 8.0f)), gy, 1.0f, D));

                if (E > 0.0f)
                    g.fillRect (juce::Rectangle<float> (fx, static_cast<float> (toInt (gy + fi * D / 8.0f)), E, 1.0f));
            }

            juce::Path diagonal;
            // The diagonal from bottom-left to top-right marks output equal to input, since both
            // axes span -1 ... +1.
            diagonal.startNewSubPath (fx, gy + D);
            diagonal.lineTo (fx + E, gy);
            g.setColour (diagonalColour);
            g.strokePath (diagonal, juce::PathStrokeType (1.3f, joints, caps));
        }
    }

    // The curve and the axis captions, which the curve's glow may reach.
    if (! powerOn || ! PanelGraphics::drawsLive (parts))
        return;

    juce::Path curve;
    // The space is 3 floats per path element. The three extra elements cover the two lines and the
    // close added to the copy underCurve.
    curve.preallocateSpace (3 * (numCurvePoints + 3));

    for (int i = 0; i < numCurvePoints; ++i)
    {
        // t runs from 0 to 1 inclusive, so the first and last points land on the box's edges. For
        // example, i = 80 gives t ≈ 0.503.
        const auto t = static_cast<float> (i) / static_cast<float> (numCurvePoints - 1);
        const juce::Point<float> point { fx + t * E, gy + transferCurveY (t, inputs) * D };

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    // The copy is closed down along the bottom edge, so the fill covers the area under the curve
    // and fades to transparent at the bottom.
    auto underCurve = curve;
    underCurve.lineTo (fx + E, gy + D);
    underCurve.lineTo (fx, gy + D);
    underCurve.closeSubPath();

    g.setGradientFill (juce::ColourGradient (palette.accentColour.withAlpha (static_cast<juce::uint8> (0x3d)), fx + E / 2.0f, gy, juce::Colour (0x00000000), fx + E / 2.0f, gy + D, false));
    g.fillPath (underCurve);

    g.setColour (palette.accentColour.withAlpha (static_cast<juce::uint8> (0x2e)));
    // A wide translucent stroke under a thin solid one gives the curve its glow.
    g.strokePath (curve, juce::PathStrokeType (style.scaledThickness (0.011f), joints, caps));
    g.setColour (palette.accentColour);
    g.strokePath (curve, juce::PathStrokeType (style.scaledThickness (0.0034f), joints, caps));

    g.setColour (palette.dimTextColour.withAlpha (static_cast<juce::uint8> (0x80)));
    g.setFont (boldFont (juce::jmax (1.0f, 0.06f * D)));
    // INPUT sits just under the box, in a band 2.8 % of the panel's height tall.
    g.drawFittedText ("INPUT", toInt (fx), toInt (gy + 0.99f * D), toInt (E), toInt (0.028f * static_cast<float> (style.height)), juce::Justification::centred, 1);

    {
        const auto bx = fx - 0.1f * E;
        const auto bw = 0.15f * E;
        const juce::Graphics::ScopedSaveState saved (g);
        // Turning -90 degrees about the caption box's centre makes OUTPUT read upward to the left
        // of the graph. The saved state undoes the transform at the end of the block.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, bx + bw / 2.0f, gy + D / 2.0f));
        g.drawFittedText ("OUTPUT", toInt (bx), toInt (gy), toInt (bw), toInt (D), juce::Justification::centred, 1);
    }
}
