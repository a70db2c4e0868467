#include "ui/shell/DialogKeyboardFocus.h"

namespace
{
// JUCE gives every dialog button the explicit focus order 1; text fields get this one, buttons
// the next.
constexpr int textFieldFocusOrder = 1;
constexpr int buttonFocusOrder = 2;

// How soon after the window manager activates the dialog its field shows the caret, in ms.
constexpr int activationCheckIntervalMs = 25;
} // namespace

DialogKeyboardFocus::~DialogKeyboardFocus() { stopTimer(); }

void DialogKeyboardFocus::orderTextFieldsFirst (juce::AlertWindow& dialog)
{
    if (findFirstTextField (dialog) == nullptr)
        return;

    for (auto* child : dialog.getChildren())
    {
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            child->setExplicitFocusOrder (textFieldFocusOrder);
        else if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setExplicitFocusOrder (buttonFocusOrder);
    }
}

void DialogKeyboardFocus::focusFirstTextField (juce::AlertWindow& dialog)
{
    watched = &dialog;
    startTimer (activationCheckIntervalMs);

    if (auto* field = findFirstTextField (dialog))
    {
        field->grabKeyboardFocus();

        // The field selects everything when it gains focus; this covers a window that has not
        // been given the keyboard yet, so that the first key typed replaces the offered text.
        field->selectAll();
    }
}

void DialogKeyboardFocus::timerCallback()
{
    if (watched == nullptr || ! watched->isCurrentlyModal (false))
    {
        stopTimer();
        watched = nullptr;
        return;
    }

    // Cheap while a component in the dialog has the keyboard; asks the X server only otherwise.
    if (watched->hasKeyboardFocus (true))
        return;

    if (auto* peer = watched->getPeer(); peer != nullptr && peer->isFocused())
        peer->getLastFocusedSubcomponent()->grabKeyboardFocus();
}

juce::TextEditor* DialogKeyboardFocus::findFirstTextField (juce::AlertWindow& dialog)
{
    juce::TextEditor* first = nullptr;

    for (auto* child : dialog.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            if (first == nullptr || field->getY() < first->getY())
                first = field;

    return first;
}
