/*
 * Styles the AlertWindow dialogs: the constructor sets dark colours, and the overrides give the
 * buttons a rounded fill and outline and set the fonts. drawAlertBox first positions the buttons
 * by fractions of the dialog's size, then paints a gradient box. It then draws an icon in the
 * space JUCE reserves on the left when the dialog has one, and centres the text layout in the
 * rest.
 */
#include "ui/shell/DialogLookAndFeel.h"

#include <cmath>

namespace
{
juce::Font makeFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (juce::String(), height, bold ? juce::Font::bold : juce::Font::plain));
}

int roundAway (float value) { return static_cast<int> (std::lround (value)); }
} // namespace

DialogLookAndFeel::DialogLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff12161b));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xdcd2e1eb));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff161c22));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffeff5ff));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff384452));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4eff24));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1c232b));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff26303a));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeff5ff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeff5ff));
}

void DialogLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                              juce::Button& button,
                                              const juce::Colour& /*backgroundColour*/,
                                              bool isHighlighted,
                                              bool isDown)
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres inside the bounds; jmax keeps
    // the size non-negative for buttons under 1 pixel.
    const juce::Rectangle<float> r (0.5f,
                                    0.5f,
                                    juce::jmax (0.0f, static_cast<float> (button.getWidth()) - 1.0f),
                                    juce::jmax (0.0f, static_cast<float> (button.getHeight()) - 1.0f));

    // Pressed wins over hover, which wins over idle.
    g.setColour (juce::Colour (isDown ? 0xff3b4045 : (isHighlighted ? 0xff30363b : 0xff181e24)));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (juce::Colour (0xff384452));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

juce::Font DialogLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 0.9 of the button height, capped at 16: a 30-high button gets 16, a 14-high one
    // 12.6.
    return makeFont (juce::jmin (0.9f * static_cast<float> (buttonHeight), 16.0f), true);
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont() { return makeFont (20.0f, true); }
juce::Font DialogLookAndFeel::getAlertWindowMessageFont() { return makeFont (16.0f, false); }

void DialogLookAndFeel::placeButtons (juce::AlertWindow& alert)
{
    const auto w = static_cast<float> (alert.getWidth());
    const auto h = static_cast<float> (alert.getHeight());
    const auto numButtons = alert.getNumButtons();
    // Buttons start 72 % down and are 18 % tall, ending at 90 %; a 200-high dialog gives y 144 and
    // height 36.
    const auto y = roundAway (0.72f * h);
    const auto height = roundAway (0.18f * h);

    auto place = [&] (int index, int x, int width)
    {
        if (auto* button = alert.getButton (index))
        {
            button->setBounds (x, y, width, height);
            // Each placed button gets its own button colour, overriding the constructor's.
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27374d));
        }
    };

    if (numButtons >= 2)
    {
        const auto width = roundAway (0.3f * w);
        // Two 30 %-wide buttons sit with a 3 % gap centred on the middle; at a width of 400 they
        // are 120 wide, at x 74 and x 206. Buttons past index 1 keep their position.
        place (0, roundAway (0.5f * w - 0.3f * w - 0.015f * w), width);
        place (1, roundAway (0.5f * w + 0.015f * w), width);
    }
    else if (numButtons == 1)
    {
        // A single button is 34 % wide at 33 %, centred; at a width of 400 that is x 132, 136
        // wide.
        place (0, roundAway (0.33f * w), roundAway (0.34f * w));
    }
}

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g,
                                      juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    // Placing the buttons on every paint keeps them in step with the dialog's current size.
    placeButtons (alert);

    const auto w = static_cast<float> (alert.getWidth());
    const auto h = static_cast<float> (alert.getHeight());
    const juce::Rectangle<float> box (0.0f, 0.0f, w, h);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff131415), 0.0f, juce::Colour (0xff0e0f10), h));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xffd2e1eb));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    // The text starts a tenth of the text area's height below its top, and the icon shares that
    // top.
    const auto top = static_cast<float> (textArea.getY()) + 0.1f * static_cast<float> (textArea.getHeight());

    // JUCE reserves room for the icon on the left of a dialog that has one; the icon goes there
    // and the text is centred in what remains.
    auto textSpace = textArea.toFloat();

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // removeFromLeft shrinks textSpace, so the text centres in what the icon leaves.
        const auto iconSpace = textSpace.removeFromLeft (static_cast<float> (iconSpaceWidth));
        drawAlertIcon (g, alert.getAlertType(), iconBounds (iconSpace, top));
    }

    const auto layoutWidth = textLayout.getWidth();
    // Centring uses the layout's own width, not the area's, so short text sits in the middle.
    const auto x = textSpace.getX() + (textSpace.getWidth() - layoutWidth) / 2.0f;
    textLayout.draw (g, { x, top, layoutWidth, textLayout.getHeight() });
}

juce::Rectangle<float> DialogLookAndFeel::iconBounds (juce::Rectangle<float> iconSpace, float top)
{
    // The side is 48 or the space width less both insets, whichever is smaller; an 80-wide space
    // gives min(48, 52) = 48. jmax keeps a narrow space from yielding a negative size.
    const auto side = juce::jmin (iconSide, iconSpace.getWidth() - 2.0f * iconInset);
    return { iconSpace.getX() + iconInset, top, juce::jmax (0.0f, side), juce::jmax (0.0f, side) };
}

void DialogLookAndFeel::drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> box)
{
    // An empty box draws nothing, so an icon squeezed to zero leaves no stroke.
    if (box.isEmpty())
        return;

    juce::Path shape;
    auto symbolArea = box;

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        // A triangle standing on its base, as wide as the box and 0.87 of it high.
        const auto height = 0.87f * box.getWidth();
        shape.addTriangle (box.getCentreX(), box.getY(), box.getRight(), box.getY() + height, box.getX(), box.getY() + height);
        shape = shape.createPathWithRoundedCorners (0.08f * box.getWidth());
        // The symbol sits in the lower, wider part of the triangle.
        symbolArea = { box.getX(), box.getY() + 0.28f * height, box.getWidth(), 0.68f * height };
    }
    else
    {
        shape.addEllipse (box);
    }

    g.setColour (juce::Colour (0xff27374d));
    g.fillPath (shape);
    g.setColour (juce::Colour (0xdcd2e1eb));
    g.strokePath (shape, juce::PathStrokeType (1.5f));

    // A warning gets "!", info gets "i", and any other type gets "?".
    const auto symbol = type == juce::MessageBoxIconType::WarningIcon ? "!" : (type == juce::MessageBoxIconType::InfoIcon ? "i" : "?");
    g.setColour (juce::Colour (0xffeff5ff));
    g.setFont (makeFont (0.9f * symbolArea.getHeight(), true));
    g.drawText (symbol, symbolArea, juce::Justification::centred, false);
}
