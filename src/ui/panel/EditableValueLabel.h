#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A knob's read-out; a single click turns it into a centred text field. */
class EditableValueLabel : public juce::Label
{
public:
    EditableValueLabel();

    /** Receives the text the user committed with Return or by leaving the field. */
    std::function<void (const juce::String&)> onValueEntered;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
};
