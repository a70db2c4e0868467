#pragma once

#include "core/BrevalonAudioProcessor.h"
#include "ui/shell/ParameterSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The True Peak, Delta and Level Match switches side by side, for the menu bar's free room left of
    the presets. The row fills whatever bounds it is given: it picks one text height that lets
    every switch's text fit unsqueezed (at most `preferredTextProportion` of the row's height), and
    shares the width out so that each switch keeps the same margin around its text. Message
    thread only; borrows the processor. */
class ParameterSwitchRow : public juce::Component
{
public:
    static constexpr int numSwitches = 3;

    /** The text height the row aims for, as a proportion of its height; less when too narrow. */
    static constexpr float preferredTextProportion = 0.3f;

    explicit ParameterSwitchRow (BrevalonAudioProcessor& processorToControl);

    ParameterSwitch& getSwitch (int index) { return *switches[static_cast<size_t> (index)]; }
    /** The switch of a parameter; null for one the row does not have. */
    ParameterSwitch* findSwitch (Parameter parameter);

    /** Free space between a switch's text and each of its sides, in pixels, for a row height. */
    static float textMarginFor (float rowHeight) noexcept { return 0.18f * rowHeight; }
    /** Space between two switches, in pixels, for a row height. */
    static int gapFor (float rowHeight) noexcept { return juce::jmax (2, juce::roundToInt (0.14f * rowHeight)); }

    void resized() override;

private:
    std::array<std::unique_ptr<ParameterSwitch>, numSwitches> switches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSwitchRow)
};
