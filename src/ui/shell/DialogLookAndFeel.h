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

    /** Width JUCE reserves on the left of a dialog with an icon (its alert layout), in pixels. */
    static constexpr int iconSpaceWidth = 80;
    /** The icon's side and its distance from the left of that space, in pixels. */
    static constexpr float iconSide = 48.0f;
    static constexpr float iconInset = 14.0f;

    /** Where the icon goes inside the reserved space, its top level with the text's. */
    static juce::Rectangle<float> iconBounds (juce::Rectangle<float> iconSpace, float top);

    /** The warning triangle (or, for the other icon types, a disc) with its symbol, in the
        dialog's own colours. */
    static void drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> box);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogLookAndFeel)
};
