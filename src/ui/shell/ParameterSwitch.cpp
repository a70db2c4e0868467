/*
 * Drives one two-state processor parameter from a button that never toggles on its own click. The
 * constructor attaches to the parameter when the tree has it, and the attachment's callback sets
 * the toggle state. clicked reads the plain value and writes the opposite inside an undo
 * transaction. paintButton reads only the toggle state. getTextWidth measures the text both bold
 * and plain, so a row can size all its switches at one text height.
 */
#include "ui/shell/ParameterSwitch.h"

ParameterSwitch::ParameterSwitch (BrevalonAudioProcessor& processorToControl, Parameter parameterToSwitch) :
    juce::Button (specOf (parameterToSwitch).name),
    processor (processorToControl),
    parameter (parameterToSwitch)
{
    setButtonText (specOf (parameter).name);
    setClickingTogglesState (false);
    // Toggleable without toggling on a click: screen readers then announce the state.
    setToggleable (true);

    // With the parameter absent, attachment stays null: the switch still draws but clicked does
    // nothing.
    if (auto* tracked = processor.getParameterTree().getParameter (specOf (parameter).id))
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*tracked, [this] (float value)
                                                                  { setToggleState (value >= 0.5f, juce::dontSendNotification); });
        // Copies the current value in at once, so the switch starts in the parameter's state; 0.5
        // and above counts as on.
        attachment->sendInitialUpdate();
    }
}

ParameterSwitch::~ParameterSwitch() = default;

void ParameterSwitch::setTextHeight (float newHeight)
{
    textHeight = newHeight;
    repaint();
}

juce::Font ParameterSwitch::fontFor (float height, bool on)
{
    return juce::Font (juce::FontOptions (juce::String(), juce::jmax (1.0f, height), on ? juce::Font::bold : juce::Font::plain));
}

float ParameterSwitch::getTextWidth (float height) const
{
    return juce::jmax (juce::GlyphArrangement::getStringWidth (fontFor (height, true), getButtonText()),
                       juce::GlyphArrangement::getStringWidth (fontFor (height, false), getButtonText()));
}

void ParameterSwitch::clicked()
{
    if (attachment == nullptr)
        return;

    const auto& entry = specOf (parameter);
    // Uses the processor's plain value, not the toggle state, and writes the other end: 0.7 counts
    // as on and becomes 0, while 0.3 becomes 1.
    const auto on = processor.getPlainParameterValue (entry.id) >= 0.5f;

    // The same bracket as the panel's choices: the undo step around one begin, value, end.
    processor.beginUndoTransaction (juce::String ("Switch ") + entry.name);
    attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    processor.endUndoTransaction();
}

void ParameterSwitch::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto on = getToggleState();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The half-pixel inset puts the outline on pixel centres; jmax keeps a tiny button from
    // getting negative sizes.
    const juce::Rectangle<float> shape { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) };
    const auto corner = 0.22f * shape.getHeight();

    // The panel's segment colours; pressed is tested before hovered.
    const auto base = on ? palette.selectedFillColour : juce::Colour (isDown ? 0xff2d2f34 : (isHighlighted ? 0xff212428 : 0xff14171c));
    g.setGradientFill (juce::ColourGradient (base.brighter (on ? 0.12f : 0.04f), 0.5f, 0.5f, base.darker (0.12f), 0.5f, 0.5f + shape.getHeight(), false));
    g.fillRoundedRectangle (shape, corner);

    g.setColour (on ? palette.accentColour : palette.sectionOutlineColour);
    g.drawRoundedRectangle (shape, corner, juce::jmax (1.0f, 0.025f * h));

    g.setColour (on ? palette.accentColour.brighter (0.12f) : palette.dimTextColour);
    g.setFont (fontFor (textHeight, on));
    // One line with a minimum horizontal scale of 1, so the text is never squashed narrower.
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}
