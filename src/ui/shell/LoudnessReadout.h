#pragma once

#include "ui/panel/PanelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One loudness figure in the menu bar: a caption above its value, the number in the panel's
    accent colour with its unit after it in the caption colour, on a plate like the panel's
    section panels.

    A button so that the true-peak read-out can be clicked and reached with the keyboard; a
    read-out made without a click action takes no keyboard focus, shows no hover and is announced
    as text rather than as a button. Message thread only. */
class LoudnessReadout : public juce::Button
{
public:
    /** `onClick`, when given, makes the read-out clickable. */
    LoudnessReadout (const juce::String& caption, const juce::String& unit, std::function<void()> clickAction = {});

    /** A figure as LoudnessReadouts gives it (LUFS or dBTP, LoudnessReadouts::nothing for none);
        repaints only when the text it shows changes. */
    void setValue (float value);
    float getValue() const noexcept { return value; }

    /** What the read-out shows: "-14.2 LUFS", "< -70 LUFS" below the floor, or the dash alone
        while nothing is measured. */
    juce::String getValueText() const { return formatFigure (value, unit); }

    bool isClickable() const noexcept { return clickAction != nullptr; }

    /** A figure that reads above `limit` (in the figure's unit) is marked; LoudnessReadouts::nothing
        for no limit. Repaints only when the mark comes or goes. */
    void setLimit (float limit);

    /** Whether a figure that reads above 0 shows in the warning colour (for dBTP: above full scale). */
    void setWarnsAboveZero (bool shouldWarn);

    /** The figure, at the one decimal shown, is above 0 and this read-out warns there. */
    bool isWarning() const;

    /** The figure, at the one decimal shown, is above the limit. */
    bool isAboveLimit() const;
    const juce::String& getCaption() const noexcept { return caption; }

    //==============================================================================
    /** A figure above 0 dBTP or above its limit: a signal red, apart from the panel's own colours
        (which are orange and white for activity). */
    static constexpr juce::uint32 warningArgb = 0xffff3b30;

    /** Shown instead of a number while nothing is measured, or for silence. */
    static const juce::String nothingText;

    /** Below this (the standard's absolute gate, -70 LUFS) a figure reads "< -70": nothing that
        quiet matters here, and it keeps the numbers short. Also applied to dBTP. */
    static constexpr float lowestShown = -70.0f;

    /** The number part: one decimal, a sign only when negative or above zero ("+0.3", "-14.2",
        never "-0.0"), "< -70" below lowestShown and the dash for nothing. */
    static juce::String formatNumber (float value);
    static juce::String formatFigure (float value, const juce::String& unit);

    //==============================================================================
    /** Text heights in pixels; the row sets them so that its read-outs match. */
    void setTextHeights (float newCaptionHeight, float newValueHeight);
    float getCaptionHeight() const noexcept { return captionHeight; }
    float getValueHeight() const noexcept { return valueHeight; }

    /** The widest text this read-out can show (its caption, or its value with the widest number)
        at the given heights, in pixels. */
    float getWidestTextWidth (float forCaptionHeight, float forValueHeight) const;

    static juce::Font captionFontFor (float height);
    static juce::Font numberFontFor (float height);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void clicked() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    /** Width of the number in its font, a space in the caption font and the unit, in pixels. */
    float valueWidth (const juce::String& number, float forCaptionHeight, float forValueHeight) const;

    const juce::String caption;
    const juce::String unit;
    const std::function<void()> clickAction;
    const PanelPalette palette;
    float value;
    float limit; // LoudnessReadouts::nothing: none
    bool warnsAboveZero = false;
    float captionHeight = 10.0f; // pixels
    float valueHeight = 14.0f; // pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessReadout)
};
