#include "ui/panel/PowerButton.h"

PowerButton::PowerButton() :
    juce::Button ("Power") {}

void PowerButton::internalClickCallback (const juce::ModifierKeys&)
{
    // Deliberately not the base behaviour: the toggle state follows the parameter only, and the
    // attachment must not hear this click, or it would write the (possibly stale) toggle state.
    if (onPress != nullptr)
        onPress();
}

void PowerButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto m = juce::jmax (1.0f, 0.03f * juce::jmin (w, h));
    const auto wr = juce::jmax (0.0f, w - 2.0f * m);
    const auto hr = juce::jmax (0.0f, h - 2.0f * m);
    const juce::Rectangle<float> plate { m, m, wr, hr };
    const auto corner = 0.22f * juce::jmin (wr, hr);

    const juce::Colour base (isDown ? 0xff23262a : (isHighlighted ? 0xff1b1e21 : 0xff121519));
    g.setGradientFill (juce::ColourGradient (base.brighter (0.04f), m, m, base, m, m + hr, false));
    g.fillRoundedRectangle (plate, corner);

    g.setColour (juce::Colour (0x1cffffff));
    g.drawRoundedRectangle (plate, corner, juce::jmax (1.0f, 0.025f * wr));

    // The icon box uses the plate's width for its inset in both directions.
    const auto iw = juce::jmax (0.0f, wr - 0.56f * wr);
    const auto ih = juce::jmax (0.0f, hr - 0.56f * wr);
    const auto ix = m + 0.28f * wr + iw / 2.0f;
    const auto iy = m + 0.28f * wr + ih / 2.0f;
    const auto q = 0.44f * juce::jmin (iw, ih);

    juce::Path icon;
    icon.addCentredArc (ix, iy, q, q, 0.0f, 0.22f * juce::MathConstants<float>::pi, 1.78f * juce::MathConstants<float>::pi, true);
    icon.startNewSubPath (ix, iy - 1.18f * q);
    icon.lineTo (ix, iy - 0.08f * q);

    if (powerOn)
    {
        g.setColour (juce::Colour (0x38ffffff));
        g.strokePath (icon, juce::PathStrokeType (0.12f * wr, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colour (powerOn ? 0xfff8f8f4 : 0xff767a80));
    g.strokePath (icon, juce::PathStrokeType (0.043f * wr, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
