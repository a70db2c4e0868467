#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ring around the control that has the keyboard, drawn over its owner (the editor) so that
    every stop shows, whatever the control draws itself. It shows once the keyboard moved the focus
    and hides at the next mouse press; it never takes clicks. Message thread only. */
class FocusRing : public juce::Component
{
public:
    FocusRing();

    /** Rings `target` (a component inside the parent) or hides for null. */
    void showAround (juce::Component* target);
    void hide() { showAround (nullptr); }

    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics& g) override;

    /** The ring's colour: the panel's accent, which reads on every plate of the editor. */
    static constexpr juce::uint32 ringArgb = 0xffff961e;

private:
    juce::Component::SafePointer<juce::Component> target;
};
