/*
 * A label that a click turns into a centred text field carrying the label's font and any editing
 * colours set on the label, and that passes the text it is left with to onValueEntered.
 */
#include "ui/panel/EditableValueLabel.h"

EditableValueLabel::EditableValueLabel() :
    juce::Label ({}, {}) {}

juce::TextEditor* EditableValueLabel::createEditorComponent()
{
    auto* textField = new juce::TextEditor (juce::String());
    textField->setJustification (juce::Justification::centred);
    textField->applyFontToAllText (getFont());

    const std::pair<int, int> colourPairs[] = {
        { textWhenEditingColourId, juce::TextEditor::textColourId },
        { backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId },
        { outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId },
    };

    // Only colours set on the label are copied; any other keeps the text field's own default.
    for (const auto& [labelId, editorId] : colourPairs)
        if (isColourSpecified (labelId))
            textField->setColour (editorId, findColour (labelId));

    return textField;
}

void EditableValueLabel::textWasEdited()
{
    // With no callback set, the edit changes only the label's text.
    if (onValueEntered != nullptr)
        onValueEntered (getText());
}
