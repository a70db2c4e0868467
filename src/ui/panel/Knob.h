#pragma once

#include "common/Parameters.h"
#include "ui/panel/EditableValueLabel.h"
#include "ui/panel/PanelPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One of the panel's knobs, kept together: the rotary slider, the value read-out under it, the
    caption painted above it and the slider's parameter attachment.

    It is no parent component of its own: the panel adds the slider and the read-out to itself,
    places them and paints the caption with the rest of its fixed picture. All sliders thus stay
    beneath all read-outs, and Tab moves through the read-outs and buttons by their place on the
    panel; a parent per knob would put each read-out's Tab stop next to its knob's instead.
    Message thread only. */
class Knob
{
public:
    struct Spec
    {
        const char* componentName; // the slider's name, which the read-out's unit is found by
        Parameter parameter;
        const char* caption; // painted above the knob; empty for none
    };

    /** The read-out's text field takes its outline colour from the palette's accent. */
    Knob (const Spec& spec, const PanelPalette& palette);

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::Slider& getSlider() const noexcept { return slider; }
    EditableValueLabel& getValueLabel() noexcept { return valueLabel; }
    const EditableValueLabel& getValueLabel() const noexcept { return valueLabel; }
    const juce::String& getCaption() const noexcept { return caption; }
    Parameter getParameter() const noexcept { return parameter; }

    /** Binds the slider to its parameter in the tree, which then gives it its range, step,
        double-click value and value. Without that parameter in the tree the slider stays free.
        The attachment has no undo manager: history comes only from the processor's transactions. */
    void attachTo (juce::AudioProcessorValueTreeState& tree);

    /** Puts text into the read-out, unless the user is typing into it, and shows or hides it. */
    void showValue (const juce::String& text, bool visible, juce::Colour textColour);

private:
    juce::Slider slider;
    EditableValueLabel valueLabel;
    const juce::String caption;
    const Parameter parameter;
    // Declared last, so that it lets go of the slider before the slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
