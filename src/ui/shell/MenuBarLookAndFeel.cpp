/*
 * Draws the editor's popup menus in a dark style sized from the menu bar's height. updateSizes,
 * which the bar calls on resize and before showing a menu, sets the item font, header font and row
 * height that the draw and size overrides then read. The background paints the whole window plus
 * two frames, and items draw a highlight, their text and an optional submenu arrow. The item
 * labelled Make Default also gets a drawn check box before its text.
 */
#include "ui/shell/MenuBarLookAndFeel.h"

#include <cmath>

namespace
{
juce::Font makeFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (juce::String(), height, bold ? juce::Font::bold : juce::Font::plain));
}

// Distance of a submenu arrow's left end from the item's right edge, in pixels.
constexpr int subMenuArrowInset = 17;

// Clamps width and height at zero so tiny menus never yield negative rectangles; a width of 5 with
// 3-pixel insets each side gives 0, not -1.
juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

void MenuBarLookAndFeel::updateSizes (float barHeight)
{
    // With a 50-pixel bar: item font 14, header font 16, item height lround (16.5) = 17.
    itemFontHeight = 0.28f * barHeight;
    headerFontHeight = 0.32f * barHeight;
    itemHeight = static_cast<int> (std::lround (0.33f * barHeight));
}

void MenuBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto outer = nonNegative (1, 1, width - 2, height - 2).toFloat();

    // The menu window is opaque: every pixel must be painted, the ring outside the frame too, or
    // it shows whatever the window system left there (white on Linux).
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101112), 0.0f, juce::Colour (0xff0f1011), static_cast<float> (height)));
    g.fillRect (nonNegative (0, 0, width, height));

    g.setColour (juce::Colour (0xff384452));
    g.drawRect (outer, 1.0f);

    g.setColour (juce::Colour (0xb44e4f51));
    g.drawRect (nonNegative (3, 3, width - 6, height - 6).toFloat(), 1.0f);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont() { return makeFont (itemFontHeight, false); }

void MenuBarLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text,
                                                    bool isSeparator,
                                                    int standardMenuItemHeight,
                                                    int& idealWidth,
                                                    int& idealHeight)
{
    // Keeps the base class's ideal width and replaces only the height: 6 for a separator and
    // itemHeight otherwise, whatever standardMenuItemHeight says.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = isSeparator ? 6 : itemHeight;
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (makeFont (headerFontHeight, true));
    // Upper-cased, with 10 pixels free on each side; the final true lets JUCE add an ellipsis when
    // the name does not fit.
    g.drawText (sectionName.toUpperCase(),
                nonNegative (area.getX() + 10, area.getY(), area.getWidth() - 20, area.getHeight()),
                juce::Justification::centredLeft,
                true);
}

void MenuBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                            const juce::Rectangle<int>& area,
                                            bool isSeparator,
                                            bool /*isActive*/,
                                            bool isHighlighted,
                                            bool isTicked,
                                            bool hasSubMenu,
                                            const juce::String& text,
                                            const juce::String& /*shortcutKeyText*/,
                                            const juce::Drawable* /*icon*/,
                                            const juce::Colour* /*textColour*/)
{
    if (isSeparator)
    {
        g.setColour (juce::Colour (0xff2a333d));
        const auto left = area.getX() + 8;
        const auto right = area.getRight() - 8;

        if (right > left)
            g.fillRect (left, area.getY() + area.getHeight() / 2, right - left, 1);

        return;
    }

    const auto r = nonNegative (area.getX() + 4, area.getY() + 1, area.getWidth() - 8, area.getHeight() - 2);

    if (isHighlighted)
    {
        g.setColour (juce::Colour (0x28ffffff));
        g.fillRect (r);
    }

    const auto textColour = isHighlighted ? juce::Colour (0xffffffff) : juce::Colour (0xf0e6eef2);
    // A ticked item's text is bold, which is how the current display size appears ticked.
    g.setFont (makeFont (itemFontHeight, isTicked));

    // A submenu's arrow takes the right end; the text (and its ellipsis) stops short of it.
    const auto rightInset = hasSubMenu ? subMenuArrowInset + 6 : 12;
    // For an item 200 wide: r is 192 wide, and t starts 12 in and is 192 - 12 - 12 = 168 wide, or
    // 192 - 12 - 23 = 157 with a submenu.
    auto t = nonNegative (r.getX() + 12, r.getY(), r.getWidth() - 12 - rightInset, r.getHeight());

    if (text.equalsIgnoreCase ("Make Default"))
    {
        // The box is at most 18 pixels and 0.52 of r's height, centred vertically at t's left; a
        // 17-pixel item gives r height 15 and a side of 7.8.
        const auto side = juce::jmin (18.0f, 0.52f * static_cast<float> (r.getHeight()));
        const juce::Rectangle<float> box (static_cast<float> (t.getX()),
                                          static_cast<float> (r.getY() + r.getHeight() / 2) - side / 2.0f,
                                          side,
                                          side);

        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (isTicked ? 52 : 20)));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colour (isTicked ? 0xdcb4c2d4 : 0x84b4c2d4));
        g.drawRoundedRectangle (box, 4.0f, 1.1f);

        if (isTicked)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX() + 0.22f * side, box.getY() + 0.5f * side);
            tick.lineTo (box.getX() + 0.43f * side, box.getY() + side - 0.22f * side);
            tick.lineTo (box.getX() + side - 0.18f * side, box.getY() + 0.24f * side);
            g.setColour (juce::Colour (0xf0f5faff));
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Moves the text past the box by 0.9 item heights, capped at t's width; a 17-pixel item
        // shifts it by 15.
        const auto shift = juce::jmin (t.getWidth(), static_cast<int> (std::lround (0.9 * area.getHeight())));
        t = nonNegative (t.getX() + shift, t.getY(), t.getWidth() - shift, t.getHeight());
    }

    g.setColour (textColour);
    g.drawText (text, t, juce::Justification::centredLeft, true);

    // Stroked in the text colour set above: a chevron from 17 to 12.5 pixels left of r's right
    // edge, 8 pixels tall.
    if (hasSubMenu)
    {
        const auto right = static_cast<float> (r.getRight());
        const auto centre = static_cast<float> (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        const auto arrowLeft = right - static_cast<float> (subMenuArrowInset);
        arrow.startNewSubPath (arrowLeft, centre - 4.0f);
        arrow.lineTo (right - 12.5f, centre);
        arrow.lineTo (arrowLeft, centre + 4.0f);
        g.strokePath (arrow, juce::PathStrokeType (1.4f));
    }
}
