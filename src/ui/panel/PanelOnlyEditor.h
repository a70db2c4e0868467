#pragma once

#include "ui/panel/BrevalonGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A plain editor that shows the control panel alone, at the panel's natural proportions.
    Stands in until the full editor window with its menu bar exists. */
class PanelOnlyEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1170;
    static constexpr int defaultHeight = 710;

    explicit PanelOnlyEditor (BrevalonAudioProcessor& processorToControl);

    void resized() override;

    BrevalonGUI& getPanel() noexcept { return panel; }

private:
    BrevalonGUI panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelOnlyEditor)
};
