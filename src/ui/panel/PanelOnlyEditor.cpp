/*
 * Shows the control panel filling the whole editor, resizable by its corner between 500 and 1600
 * pixels wide, always at the default size's aspect ratio.
 */
#include "ui/panel/PanelOnlyEditor.h"

PanelOnlyEditor::PanelOnlyEditor (BrevalonAudioProcessor& processorToControl) :
    juce::AudioProcessorEditor (processorToControl),
    panel (processorToControl)
{
    addAndMakeVisible (panel);

    constexpr auto aspect = static_cast<double> (defaultWidth) / static_cast<double> (defaultHeight);
    setResizable (true, true);
    // At 1170:710 the height limits come to 303 and 971 pixels.
    setResizeLimits (500, juce::roundToInt (500.0 / aspect), 1600, juce::roundToInt (1600.0 / aspect));
    getConstrainer()->setFixedAspectRatio (aspect);
    setSize (defaultWidth, defaultHeight);
}

void PanelOnlyEditor::resized() { panel.setBounds (getLocalBounds()); }
