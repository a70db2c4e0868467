#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stands in the editor's panel area until the control panel is wired in: a plain dark area, so
    that the editor's sizing, menu bar and dialogs work and can be tested on their own. */
class ControlPanelPlaceholder : public juce::Component
{
public:
    ControlPanelPlaceholder() { setOpaque (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff12161b)); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanelPlaceholder)
};
