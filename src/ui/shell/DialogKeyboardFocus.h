#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the keyboard goes in a preset dialog: a dialog with a text field opens with the field
    focused and its text selected, so that typing replaces the offered name and Return confirms
    it; Tab then moves on to the buttons. One instance watches the dialog opened last, until it
    closes. Message thread only. */
class DialogKeyboardFocus : private juce::Timer
{
public:
    ~DialogKeyboardFocus() override;

    /** Call before the dialog enters its modal state: puts its text fields first in the focus
        order, ahead of the buttons that JUCE ranks first. */
    static void orderTextFieldsFirst (juce::AlertWindow& dialog);

    /** Call once the dialog is modal and showing: focuses its first text field, if it has one,
        and from then on hands the keyboard back to the dialog whenever its window has it (see
        timerCallback). Stops watching the dialog given before. */
    void focusFirstTextField (juce::AlertWindow& dialog);

    /** The dialog's first text field in focus order, or null. */
    static juce::TextEditor* findFirstTextField (juce::AlertWindow& dialog);

private:
    /** The window manager activates a new dialog window some time after it opens; until then no
        component can take the keyboard. JUCE learns of the activation from the X focus event,
        but reads X events only when the connection's socket has new data: any X round trip made
        in between (every isShowing() check asks the server for the window's state) pulls the
        event off the socket into Xlib's queue, where it waits unseen until some later X event
        arrives. The window then holds the keyboard while no component in it does. This check
        asks the server directly every tick and does what JUCE does on activation: the component
        that had the keyboard last, else the first in focus order, takes it. */
    void timerCallback() override;

    juce::Component::SafePointer<juce::AlertWindow> watched;
};
