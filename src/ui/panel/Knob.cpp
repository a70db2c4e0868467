/*
 * Builds one knob's rotary slider without a text box and its read-out label, which is transparent
 * until edited. attachTo ties the slider to the tree only when the tree has the parameter, and
 * showValue refreshes the read-out each time the caller supplies new text.
 */
#include "ui/panel/Knob.h"

Knob::Knob (const Spec& spec, const PanelPalette& palette) :
    caption (spec.caption),
    parameter (spec.parameter)
{
    slider.setName (spec.componentName);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    valueLabel.setJustificationType (juce::Justification::centred);
    // Single and double click both open the field, and losing focus keeps the typed text rather
    // than dropping it.
    valueLabel.setEditable (true, true, false);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff181a1e));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffebd0));
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, palette.accentColour.withAlpha (static_cast<juce::uint8> (0xe6)));
}

void Knob::attachTo (juce::AudioProcessorValueTreeState& tree)
{
    if (const auto* id = specOf (parameter).id; tree.getParameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, slider);
}

void Knob::showValue (const juce::String& text, bool visible, juce::Colour textColour)
{
    // While the field is open, updates leave the typed text alone; visibility and colour still
    // change.
    if (valueLabel.getCurrentTextEditor() == nullptr)
        valueLabel.setText (text, juce::dontSendNotification);

    valueLabel.setVisible (visible);
    valueLabel.setColour (juce::Label::textColourId, textColour);
}
