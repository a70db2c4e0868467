#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the preset dialogs and the success message: dark rounded box, bold title,
    two centred buttons in the lower part. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool isHighlighted,
                               bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    /** Also places the first two buttons (or the only one), since JUCE gives no other hook for it. */
    void drawAlertBox (juce::Graphics& g,
                       juce::AlertWindow& alert,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    /** Puts the dialog's buttons where drawAlertBox would: the first two side by side, or the
        single one centred; further buttons keep JUCE's place. */
    static void placeButtons (juce::AlertWindow& alert);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogLookAndFeel)
};
