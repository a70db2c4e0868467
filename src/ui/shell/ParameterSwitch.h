#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/PanelPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An Off/On switch for one of the processor's two-state parameters, drawn like the panel's mode
    and oversampling segments: dark while off, the selected orange while on. Its text and component
    name are the parameter's name in the parameter table.

    It never toggles itself. A click (mouse, Return while focused, or an accessibility toggle)
    flips the parameter as one undo step and one host gesture; the attachment copies every change
    of the parameter, whoever made it, back into the toggle state without sending a click, so a
    host's or an undo's change is never written back. Message thread only; borrows the processor,
    which must outlive the switch. */
class ParameterSwitch : public juce::Button
{
public:
    ParameterSwitch (BrevalonAudioProcessor& processorToControl, Parameter parameterToSwitch);
    ~ParameterSwitch() override;

    Parameter getSwitchedParameter() const noexcept { return parameter; }

    /** The height of the text in pixels. The row sets it, so that all its switches share one. */
    void setTextHeight (float newHeight);
    float getTextHeight() const noexcept { return textHeight; }

    /** The widest the text gets (the lit state is bold), in pixels, at the given text height. */
    float getTextWidth (float height) const;

    /** The font the text is drawn in: bold while on, as the panel's selected segments. */
    static juce::Font fontFor (float height, bool on);

protected:
    void clicked() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    BrevalonAudioProcessor& processor;
    const Parameter parameter;
    const PanelPalette palette;
    std::unique_ptr<juce::ParameterAttachment> attachment; // null if the processor lacks the parameter
    float textHeight = 12.0f; // pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSwitch)
};
