#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The panel's power switch. It never toggles itself: a user's click goes to onPress, the panel
    flips the "power" parameter, and the panel's timer copies the result back into powerOn.

    User clicks are kept apart from the click messages that a toggle-state update sends: the
    parameter attachment sets the toggle state with a synchronous notification whenever "power"
    moves, and treating that as a click would flip the parameter straight back. */
class PowerButton : public juce::Button
{
public:
    PowerButton();

    /** Lit or dimmed look; written by the panel on the message thread. */
    bool powerOn = true;

    /** Called for a click by the user (mouse, keyboard or accessibility), never for a
        toggle-state change made by the attachment. */
    std::function<void()> onPress;

    void internalClickCallback (const juce::ModifierKeys& modifiers) override;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};
