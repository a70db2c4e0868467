/*
 * Paints the mode and oversampling segments from the owner's style, fetched on every call: a
 * rounded vertical gradient with an outline, then centred single-line text. A toggled segment
 * takes the selected fill, an accent outline and accent text only while the panel shows power on.
 * While off it keeps the dark idle, hover or press fill, yet is still brightened more at the top
 * and set in bold.
 */
#include "ui/panel/SegmentedButtonLookAndFeel.h"

void SegmentedButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted, bool isDown)
{
    const auto owner = style();
    const auto& panelColours = *owner.palette;
    const auto lit = owner.powerOn && button.getToggleState();
    // on follows the toggle alone, while lit also needs power.
    const auto on = button.getToggleState();

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    // The half-pixel inset keeps the outline, which is centred on the shape's edge, inside the
    // button's bounds.
    const juce::Rectangle<float> shape { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) };
    const auto corner = 0.22f * juce::jmax (0.0f, h - 1.0f);

    // Pressed is tested before hovered.
    const auto base = lit ? panelColours.selectedFillColour : juce::Colour (isDown ? 0xff2d2f34 : (isHighlighted ? 0xff212428 : 0xff14171c));

    // The gradient runs from 12 % brighter (4 % when not toggled) at the top to 12 % darker at the
    // bottom.
    g.setGradientFill (juce::ColourGradient (base.brighter (on ? 0.12f : 0.04f), 0.5f, 0.5f, base.darker (0.12f), 0.5f, 0.5f + shape.getHeight(), false));
    g.fillRoundedRectangle (shape, corner);

    g.setColour (lit ? panelColours.accentColour : panelColours.sectionOutlineColour);
    g.drawRoundedRectangle (shape, corner, owner.scaledThickness (lit ? 0.0017f : 0.0014f));
}

void SegmentedButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto owner = style();
    const auto& panelColours = *owner.palette;
    const auto on = button.getToggleState();

    g.setColour (owner.powerOn && on ? panelColours.accentColour.brighter (0.12f) : panelColours.dimTextColour);
    // The font height is 1.3 % of the panel's shorter side, with a minimum of 1, so the text
    // scales with the panel rather than with the button.
    g.setFont (juce::Font (juce::FontOptions (owner.scaledThickness (0.013f), on ? juce::Font::bold : juce::Font::plain)));
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1);
}
