#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the keyboard goes in a preset dialog: a dialog with a text field opens with the field
    focused and its text selected, so that typing replaces the offered name and Return confirms
    it; Tab then moves on to the buttons. Message thread only. */
class DialogKeyboardFocus
{
public:
    /** Call before the dialog enters its modal state: puts its text fields first in the focus
        order, ahead of the buttons that JUCE ranks first. */
    static void orderTextFieldsFirst (juce::AlertWindow& dialog);

    /** Call once the dialog is modal and showing: focuses its first text field, if it has one.
        A window manager that activates the window later sends the focus to the same field,
        because of the order set above. */
    static void focusFirstTextField (juce::AlertWindow& dialog);

    /** The dialog's first text field in focus order, or null. */
    static juce::TextEditor* findFirstTextField (juce::AlertWindow& dialog);
};
