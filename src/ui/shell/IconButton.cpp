/*
 * Paints the menu bar's button in one of two modes, chosen on each paint: a bordered rounded box
 * with bold centred text whenever text is set, otherwise an icon. The icon is the set drawable if
 * there is one, else the built-in gear or undo/redo arrow picked by iconKind. A custom icon size,
 * once set, replaces the proportional sizes for the drawable, the gear and the arrows. Every
 * setter stores its value and repaints, so the settings can be made in any order.
 */
#include "ui/shell/IconButton.h"

#include <cmath>

namespace
{
// Multiplies the existing alpha, so a translucent colour gets fainter still; at 0.35 an opaque
// colour drops to alpha of about 89.
juce::Colour scaled (juce::Colour colour, float alpha) { return colour.withMultipliedAlpha (alpha); }

juce::Colour whiteWithAlpha (int alpha) { return juce::Colour (static_cast<juce::uint8> (255), 255, 255, static_cast<juce::uint8> (alpha)); }

// Despite the name, returns a width by height rectangle, square only when both match, centred on
// area; it can reach outside area, so callers clip the sizes first.
juce::Rectangle<float> centredSquareOrSize (juce::Rectangle<float> area, float width, float height)
{
    return juce::Rectangle<float> (width, height).withCentre (area.getCentre());
}
} // namespace

IconButton::IconButton (const juce::String& name) :
    juce::Button (name)
{
}

void IconButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void IconButton::setIconDrawable (std::unique_ptr<juce::Drawable> newDrawable)
{
    iconDrawable = std::move (newDrawable);
    repaint();
}

void IconButton::setIconKind (IconKind newKind)
{
    iconKind = newKind;
    repaint();
}

void IconButton::setCustomIconSize (float width, float height)
{
    // Nothing shown here clears the flag again, so the button keeps the pixel size from then on.
    useCustomIconSize = true;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

void IconButton::setDrawsHoverBackground (bool shouldDraw)
{
    drawsHoverBackground = shouldDraw;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // A disabled button draws its text, border and vector icons at 35 % alpha; the drawable below
    // is always drawn at full opacity.
    const auto alpha = isEnabled() ? 1.0f : 0.35f;

    // Text wins: a button with both text and an icon shows only the text.
    if (text.isNotEmpty())
        paintText (g, isHighlighted, isDown, alpha);
    else
        paintIcon (g, isHighlighted, isDown, alpha);
}

void IconButton::paintText (juce::Graphics& g, bool isHighlighted, bool isDown, float alpha)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto boxWidth = juce::jmax (0.0f, static_cast<float> (w) - 1.0f);
    const auto boxHeight = juce::jmax (0.0f, static_cast<float> (h) - 1.0f);
    // The half-pixel inset puts the 1 px border on whole pixels; a 40 px high button gets a box 39
    // px high starting at y 0.5.
    const juce::Rectangle<float> box (0.5f, 0.5f, boxWidth, boxHeight);

    // Pressed is the brightest fill, then hovered, then resting.
    g.setColour (scaled (juce::Colour (isDown ? 0xff3b4045 : (isHighlighted ? 0xff30363b : 0xff181e24)), alpha));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (scaled (juce::Colour (0xff384452), alpha));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    // Half the box height, at least 11 px: a 39 px box gives 19.5 px.
    const juce::Font font (juce::FontOptions (juce::String(), juce::jmax (11.0f, 0.5f * boxHeight), juce::Font::bold));
    const auto textWidth = juce::GlyphArrangement::getStringWidth (font, text);

    // Centred on the button; a text too wide for it starts at the same margin it keeps on the
    // right, so that the fitting below squeezes it and ends it with an ellipsis instead of
    // cutting off its beginning at the button's left edge.
    const auto centredX = static_cast<int> (std::lround (0.5f + 0.5f * boxWidth - textWidth / 2.0f));
    // For a box 79 wide, text 60 wide gives centredX = lround (0.5 + 39.5 - 30) = 10, which is
    // kept; text 100 wide gives -10, raised to the 6 px margin.
    const auto x = juce::jmax (textMargin, centredX);

    g.setFont (font);
    g.setColour (scaled (juce::Colour (0xffdce6f0), alpha));
    // The text area runs from x to textMargin before the right edge; its width is held at 0 or
    // more when x passes that point.
    g.drawFittedText (text, juce::Rectangle<int> (x, 0, juce::jmax (0, w - x - textMargin), h), juce::Justification::centredLeft, 1, 0.0f);
}

void IconButton::paintIcon (juce::Graphics& g, bool isHighlighted, bool isDown, float alpha)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // r1 is the component less 3 % on each side; r2 is a further 8 % in and is the hover disc.
    const juce::Rectangle<float> r1 (0.03f * w, 0.03f * h, 0.94f * w, 0.94f * h);
    const auto r2 = r1.reduced (0.08f * r1.getWidth(), 0.08f * r1.getHeight());

    // The hover disc needs the button enabled and hover drawing on; it is not dimmed by alpha,
    // since it never shows while disabled.
    if ((isHighlighted || isDown) && isEnabled() && drawsHoverBackground)
    {
        g.setColour (whiteWithAlpha (isDown ? 60 : 40));
        g.fillEllipse (r2);
        g.setColour (juce::Colour (static_cast<juce::uint8> (0x82), 0x96, 0xaf, static_cast<juce::uint8> (isDown ? 120 : 82)));
        g.drawEllipse (r2, juce::jmax (1.0f, 0.03f * h));
    }

    // Either the custom size clipped to r1, or a centred square of proportion times r1's shorter
    // side; for r1 37.6 px square and 0.62 that is about 23.3 px.
    auto iconArea = [&] (float proportion)
    {
        if (useCustomIconSize)
            return centredSquareOrSize (r1, juce::jmin (iconWidth, r1.getWidth()), juce::jmin (iconHeight, r1.getHeight()));

        const auto side = proportion * juce::jmin (r1.getWidth(), r1.getHeight());
        return centredSquareOrSize (r1, side, side);
    };

    if (iconDrawable != nullptr)
    {
        // Returns here, so iconKind is ignored while a drawable is set.
        iconDrawable->drawWithin (g, iconArea (0.62f), juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    switch (iconKind)
    {
        case IconKind::gear:
            paintGear (g, iconArea (0.64f), alpha);
            break;
        case IconKind::undoArrow:
        case IconKind::redoArrow:
            // The arrows take r1 itself and size their own tile inside it.
            paintArrow (g, r1, isHighlighted, isDown, alpha);
            break;
        case IconKind::none:
            break;
    }
}

void IconButton::paintGear (juce::Graphics& g, juce::Rectangle<float> iconArea, float alpha)
{
    const auto radius = 0.42f * juce::jmin (iconArea.getWidth(), iconArea.getHeight());
    // The centre is r1's centre recomputed from the component size, which matches iconArea's
    // centre since iconArea is centred on r1.
    const auto centre = juce::Rectangle<float> (0.03f * static_cast<float> (getWidth()),
                                                0.03f * static_cast<float> (getHeight()),
                                                0.94f * static_cast<float> (getWidth()),
                                                0.94f * static_cast<float> (getHeight()))
                            .getCentre();

    g.setColour (scaled (juce::Colour (0xffdce6f0), alpha));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 1.6f);

    const auto hub = 0.46f * radius;
    g.fillEllipse (juce::Rectangle<float> (2.0f * hub, 2.0f * hub).withCentre (centre));

    // Eight spokes 45 degrees apart, from 0.76 to 1.12 of the radius, so they cross the ring and
    // stand out past it as teeth.
    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::pi * 0.25f * static_cast<float> (i);
        const auto dx = std::cos (angle);
        const auto dy = std::sin (angle);
        g.drawLine (centre.x + dx * 0.76f * radius,
                    centre.y + dy * 0.76f * radius,
                    centre.x + dx * 1.12f * radius,
                    centre.y + dy * 1.12f * radius,
                    1.5f);
    }
}

void IconButton::paintArrow (juce::Graphics& g, juce::Rectangle<float> r1, bool isHighlighted, bool isDown, float alpha)
{
    // The tile is a square of 86 % of r1's shorter side; its corner radius is 18 % and its stroke
    // 2.5 % of that side.
    const auto tileSide = 0.86f * juce::jmin (r1.getWidth(), r1.getHeight());
    const auto tile = juce::Rectangle<float> (tileSide, tileSide).withCentre (r1.getCentre());
    const auto corner = 0.18f * tileSide;
    const auto thickness = 0.025f * tileSide;

    g.setColour (scaled (whiteWithAlpha (isDown ? 60 : 40), alpha));

    // Only hover fills the tile; the outline in the same colour is drawn in every state.
    if (isHighlighted)
        g.fillRoundedRectangle (tile, corner);

    g.drawRoundedRectangle (tile, corner, thickness);

    // 0.78 or 0.54 of 255, times alpha: an enabled, hovered button gets 199; jlimit keeps the
    // result within a byte.
    const auto ringAlpha = static_cast<int> (std::lround (255.0f * alpha * (isHighlighted ? 0.78f : 0.54f)));
    g.setColour (juce::Colour (static_cast<juce::uint8> (0x44), 0x52, 0x60, static_cast<juce::uint8> (juce::jlimit (0, 255, ringAlpha))));
    g.drawRoundedRectangle (tile.reduced (thickness / 2.0f), corner, thickness);

    g.setColour (juce::Colours::white.withAlpha (0.065f * alpha));
    // A thin highlight strip just inside the tile's top edge.
    g.fillRoundedRectangle ({ tile.getX() + 0.13f * tileSide, tile.getY() + 0.045f * tileSide, 0.74f * tileSide, 0.018f * tileSide }, 0.009f * tileSide);

    // A custom size makes the arrow's square the smaller of width and height, capped at the tile;
    // otherwise it is 57 % of the tile.
    const auto unit = useCustomIconSize ? juce::jmin (juce::jmin (iconWidth, iconHeight), tileSide) : 0.57f * tileSide;
    const auto box = juce::Rectangle<float> (unit, unit).withCentre (tile.getCentre());
    // Redo is undo mirrored left to right: at flips the x fraction inside box.
    const auto mirrored = iconKind == IconKind::redoArrow;

    auto at = [&] (float fx, float fy)
    {
        return juce::Point<float> (box.getX() + (mirrored ? 1.0f - fx : fx) * unit, box.getY() + fy * unit);
    };

    juce::Path shaft;
    shaft.startNewSubPath (at (0.86f, 0.76f));
    shaft.cubicTo (at (0.88f, 0.54f), at (0.77f, 0.34f), at (0.55f, 0.30f));
    shaft.cubicTo (at (0.48f, 0.29f), at (0.42f, 0.30f), at (0.37f, 0.34f));

    juce::Path head;
    head.startNewSubPath (at (0.36f, 0.15f));
    head.lineTo (at (0.15f, 0.35f));
    head.lineTo (at (0.36f, 0.55f));

    const juce::PathStrokeType stroke (0.095f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The shadow is the same strokes shifted down by 2.5 % of the unit in translucent black, drawn
    // first so the light strokes lie over it.
    const auto shadowOffset = juce::AffineTransform::translation (0.0f, 0.025f * unit);

    g.setColour (juce::Colours::black.withAlpha (0.3f * alpha));
    g.strokePath (shaft, stroke, shadowOffset);
    g.strokePath (head, stroke, shadowOffset);

    g.setColour (scaled (juce::Colour (0xffdce6f0), alpha));
    g.strokePath (shaft, stroke);
    g.strokePath (head, stroke);
}
