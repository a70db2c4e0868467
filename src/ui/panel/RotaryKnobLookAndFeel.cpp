/*
 * Paints each knob from the owner's style, fetched afresh on every call. Layers go in order: a
 * drop shadow, a diagonal-gradient body, a darker inner disc with a soft highlight, a grey track
 * arc, the value arc with its glow, a rotated pointer and a dark rim. The value arc and pointer
 * dim while the panel shows power off. The knob's look depends only on its own bounds and
 * sliderPos, apart from the rim thickness.
 */
#include "ui/panel/RotaryKnobLookAndFeel.h"

namespace
{
// Arc angles run clockwise from twelve o'clock, so the track spans 216 to 504 degrees and leaves
// its gap centred at the bottom.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float angleSpan = 1.6f * juce::MathConstants<float>::pi;

const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle caps = juce::PathStrokeType::rounded;

} // namespace

void RotaryKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider&)
{
    const auto owner = style();
    const auto& panelColours = *owner.palette;
    const auto shownOn = owner.powerOn;

    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);
    // The knob is square, sized by the shorter side and centred along the longer one. The body
    // takes 88 % of that size, with a 6 % margin on each side.
    const auto s = juce::jmin (fw, fh);
    const auto bx = static_cast<float> (x) + (fw - s) / 2.0f + 0.06f * s;
    const auto by = static_cast<float> (y) + (fh - s) / 2.0f + 0.06f * s;
    const auto d = juce::jmax (0.0f, 0.88f * s);
    const juce::Rectangle<float> body { bx, by, d, d };
    const auto cx = bx + d / 2.0f;
    const auto cy = by + d / 2.0f;
    // sliderPos runs 0 ... 1, so 0.5 gives 2 pi, straight up, and 1 gives 2.8 pi.
    const auto angle = startAngle + sliderPos * angleSpan;

    g.setColour (juce::Colour (0x61000000));
    // The shadow is the body's ellipse moved down by 5 % of the size. It is drawn first, so only
    // its lower crescent shows.
    g.fillEllipse (bx, by + 0.05f * s, d, d);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff666059), bx, by, juce::Colour (0xff18181b), bx + d, by + d, false));
    g.fillEllipse (body);

    const auto inner = body.reduced (0.1f * s);
    // e is the inner disc's diameter, the body less 0.1 s on each side. It is clamped at zero for
    // tiny knobs.
    const auto e = juce::jmax (0.0f, d - 0.2f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff323236), inner.getX(), inner.getY(), juce::Colour (0xff0a0b0d), inner.getRight(), inner.getBottom(), false));
    g.fillEllipse (inner);

    const juce::Rectangle<float> highlight { inner.getX() + 0.12f * e, inner.getY() + 0.12f * e, 0.76f * e, 0.28f * e };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1affffff), highlight.getCentreX(), highlight.getY(), juce::Colour (0x00ffffff), highlight.getCentreX(), highlight.getBottom(), false));
    g.fillEllipse (highlight);

    // The arcs sit 3 % of the size inside the body's rim.
    const auto radius = (d - 0.06f * s) / 2.0f;

    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, startAngle, startAngle + angleSpan, true);
    g.setColour (juce::Colour (0xff4e5054));
    g.strokePath (track, juce::PathStrokeType (0.03f * s, joints, caps));

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, radius, radius, 0.0f, startAngle, angle, true);
    const auto arcColour = shownOn ? panelColours.accentColour : panelColours.mutedColour;
    // A wide translucent stroke under a narrow solid one gives the arc its glow.
    g.setColour (arcColour.withAlpha (static_cast<juce::uint8> (0x38)));
    g.strokePath (valueArc, juce::PathStrokeType (0.08f * s, joints, caps));
    g.setColour (arcColour);
    g.strokePath (valueArc, juce::PathStrokeType (0.032f * s, joints, caps));

    const auto p = juce::jmax (2.0f, 0.024f * s);
    const auto length = 0.34f * e;
    juce::Path pointer;
    // The pointer is built pointing up from the origin, so rotating it by the same angle and
    // moving it to the centre lines it up with the value arc's end. Its width is at least 2
    // pixels.
    pointer.addRoundedRectangle (-p / 2.0f, -length, p, length, 0.4f * p);
    g.setColour (juce::Colour (shownOn ? 0xffeae1d2 : 0x6beae1d2));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));

    g.setColour (juce::Colour (0x59000000));
    // The rim thickness follows the panel's size, not the knob's.
    g.drawEllipse (body, owner.scaledThickness (0.0014f));
}
