/*
 * Builds the main panel and keeps it in step with the processor. The constructor makes the eight
 * knobs from a fixed spec table, adds the mode, oversampling and power buttons, and wires their
 * callbacks. It then attaches the knobs and the power button to the processor's parameter tree and
 * starts a 33 ms timer. Every user edit goes through the processor's undo transactions: a knob
 * drag holds one open from drag start to drag end, and a click or typed value wraps one around a
 * single host gesture. The timer copies power, mode, oversampling and meter state back from the
 * processor, refreshes the read-outs and repaints.
 */
#include "ui/panel/ControlPanel.h"

#include "common/Parameters.h"
#include "ui/panel/MeterDisplay.h"

#include <cmath>
#include <utility>

namespace
{
// The knob named "Drive" drives the gain after the curve ("output"); the one labelled OUTPUT on
// screen is "Master".
constexpr Knob::Spec knobSpecs[ControlPanel::numKnobs] = {
    { "Input", Parameter::input, "" },
    { "Shape", Parameter::shape, "" },
    { "Ceiling", Parameter::ceiling, "CEILING" },
    { "Drive", Parameter::output, "DRIVE" },
    { "Master", Parameter::master, "" },
    { "Mix", Parameter::mix, "MIX" },
    { "Edge", Parameter::edge, "EDGE" },
    { "Low Protect", Parameter::lowProtect, "LOW PROTECT" },
};

// Expands to one Knob per index 0 ... numKnobs - 1, so each array element is built directly from
// its spec and the palette, in knobSpecs order.
template <std::size_t... i>
std::array<Knob, ControlPanel::numKnobs> makeKnobs (const PanelPalette& palette, std::index_sequence<i...>)
{
    return { Knob (knobSpecs[i], palette)... };
}

/** The unit of the parameter behind a knob, found by the knob's component name or its
    parameter's ID; empty for any other name. */
juce::String unitOfKnobNamed (const juce::String& name)
{
    // Linear search over all specs. A name that matches neither a component name nor a parameter
    // ID falls through to the empty unit, which formatValueText shows as a percentage.
    for (const auto& knob : knobSpecs)
    {
        const auto& spec = specOf (knob.parameter);

        // Case-insensitive, so a slider named "drive" still matches the spec named "Drive".
        if (name.equalsIgnoreCase (knob.componentName) || name.equalsIgnoreCase (spec.id))
            return spec.unit;
    }

    return {};
}

/** A segment's choice name, as the parameter table spells it. */
const char* choiceNameOf (Parameter parameter, int index) { return specOf (parameter).choices[static_cast<size_t> (index)]; }

// About 30 refreshes a second (1000 / 33 ≈ 30.3).
constexpr int timerIntervalMs = 33;

// Names for the processor's undo transactions, one per kind of edit.
const juce::String editTransaction { "Edit Brevalon" };
const juce::String editValueTransaction { "Edit Brevalon Value" };
const juce::String modeTransaction { "Change Brevalon Mode" };
const juce::String oversamplingTransaction { "Change Oversampling" };
const juce::String powerTransaction { "Toggle Brevalon" };

} // namespace

//==============================================================================
ControlPanel::ControlPanel (BrevalonAudioProcessor& processorToControl) :
    processor (processorToControl),
    knobs (makeKnobs (palette, std::make_index_sequence<numKnobs>()))
{
    logoDrawable = createLogoDrawable();

    // Every slider goes in beneath every read-out, as the read-out of Shape overlaps its knob.
    for (auto& knob : knobs)
    {
        setupKnob (knob);
        addAndMakeVisible (knob.getSlider());
    }

    for (auto& knob : knobs)
    {
        // Captures the knob by reference into the knobs member, which lives as long as the panel
        // and its labels.
        knob.getValueLabel().onValueEntered = [this, &knob] (const juce::String& text)
        { applyTypedValue (knob.getSlider(), text); };
        addAndMakeVisible (knob.getValueLabel());
    }

    for (int i = 0; i < numModeButtons; ++i)
    {
        // A button's index is also the parameter's choice index, so button i selects choice i.
        setupSegmentButton (getModeButton (i), choiceNameOf (Parameter::mode, i));
        getModeButton (i).onClick = [this, i]
        { selectMode (i); };
    }

    for (int i = 0; i < numOversamplingButtons; ++i)
    {
        setupSegmentButton (getOversamplingButton (i), choiceNameOf (Parameter::oversampling, i));
        getOversamplingButton (i).onClick = [this, i]
        { selectOversampling (i); };
    }

    addAndMakeVisible (powerButton);

    auto& tree = processor.getParameterTree();

    for (auto& knob : knobs)
        knob.attachTo (tree);

    // The attachment is made only when the tree has the parameter; togglePower checks for it too,
    // so without it a press changes nothing.
    if (tree.getParameter (ParameterIds::power) != nullptr)
        powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::power, powerButton);

    powerButton.onPress = [this]
    { togglePower(); };

    // Seeds the shown power state before the first tick; refreshValueLabels below reads powerOn,
    // so this must come first.
    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    refreshValueLabels();

    // Starts the smoothed clip display at the processor's current amount rather than at 0.
    clipDisplay = processor.getClipAmount();

    startTimer (timerIntervalMs);
}

ControlPanel::~ControlPanel()
{
    // Stops the timer first so no callback runs while members are being torn down.
    stopTimer();

    // Clears every child's look-and-feel pointer before the look-and-feel members themselves are
    // destroyed.
    for (auto& knob : knobs)
        knob.getSlider().setLookAndFeel (nullptr);

    for (auto& button : modeButtons)
        button.setLookAndFeel (nullptr);

    for (auto& button : oversamplingButtons)
        button.setLookAndFeel (nullptr);

    logoDrawable.reset();
}

//==============================================================================
void ControlPanel::setupKnob (Knob& knob)
{
    auto& slider = knob.getSlider();
    slider.setLookAndFeel (&knobLookAndFeel);
    // A whole drag becomes one undo step: every value between drag start and drag end undoes
    // together.
    slider.onDragStart = [this]
    { processor.beginUndoTransaction (editTransaction); };
    slider.onDragEnd = [this]
    { processor.endUndoTransaction(); };
}

void ControlPanel::setupSegmentButton (juce::TextButton& button, const char* choiceName)
{
    // Named as the parameter's choice and labelled with it in capitals: "2x" reads 2X.
    button.setName (choiceName);
    button.setButtonText (juce::String (choiceName).toUpperCase());
    // A click never flips the toggle itself; the shown selection comes only from the timer
    // mirroring the processor.
    button.setClickingTogglesState (false);
    button.setLookAndFeel (&segmentLookAndFeel);
    addAndMakeVisible (button);
}

//==============================================================================
void ControlPanel::selectChoice (const char* parameterId, int index, const juce::String& transactionName)
{
    const auto current = processor.getPlainParameterValue (parameterId);

    // Clicking the segment that is already selected does nothing, so no empty transaction or host
    // gesture is recorded. The tolerance absorbs float error in the plain value, for example
    // 2.0000001 against index 2.
    if (std::abs (current - static_cast<float> (index)) <= 0.000001f)
        return;

    processor.beginUndoTransaction (transactionName);

    // If the ID is missing from the tree, the transaction still opens and closes, but it holds no
    // change.
    if (auto* parameter = processor.getParameterTree().getParameter (parameterId))
        setAsOneGesture (*parameter, parameter->convertTo0to1 (static_cast<float> (index)));

    processor.endUndoTransaction();
}

void ControlPanel::setAsOneGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void ControlPanel::selectMode (int index) { selectChoice (ParameterIds::mode, index, modeTransaction); }

void ControlPanel::selectOversampling (int index) { selectChoice (ParameterIds::oversampling, index, oversamplingTransaction); }

void ControlPanel::togglePower()
{
    processor.beginUndoTransaction (powerTransaction);

    // Reads the processor's state rather than the panel's copy, so a click inverts the real value
    // even before the timer catches up: on sends plain 0, off sends plain 1.
    const auto on = processor.isPowerOn();

    if (auto* parameter = processor.getParameterTree().getParameter (ParameterIds::power))
        setAsOneGesture (*parameter, parameter->convertTo0to1 (on ? 0.0f : 1.0f));

    processor.endUndoTransaction();
}

//==============================================================================
void ControlPanel::timerCallback()
{
    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    const auto mode = processor.getModeIndex();

    for (int i = 0; i < numModeButtons; ++i)
        getModeButton (i).setToggleState (mode == i, juce::dontSendNotification);

    const auto factor = processor.getOversamplingIndex();

    for (int i = 0; i < numOversamplingButtons; ++i)
        getOversamplingButton (i).setToggleState (factor == i, juce::dontSendNotification);

    refreshValueLabels();

    // While power is off, the target fed to the smoothing is 0 whatever the meters say.
    clipDisplay = MeterDisplay::advanceClipDisplay (clipDisplay, powerOn ? readMeters().clipAmount : 0.0f);

    repaint();
}

ControlPanel::MeterSnapshot ControlPanel::readMeters() const
{
    // An empty std::function tests false, so setMeterSource ({}) returns to reading the processor.
    // Channel 0 fills the left fields and channel 1 the right ones.
    if (meterSource)
        return meterSource();

    return { processor.getInputLevel (0), processor.getInputLevel (1), processor.getOutputLevel (0), processor.getOutputLevel (1), processor.getClipAmount() };
}

void ControlPanel::setMeterSource (std::function<MeterSnapshot()> source) { meterSource = std::move (source); }

TransferDisplay::CurveInputs ControlPanel::getCurveInputs() const
{
    // Reads the sliders rather than the processor, so the curve follows the knobs as shown. Mode
    // has no slider, so it comes from the processor.
    const auto knobValue = [this] (int index)
    { return static_cast<float> (getKnob (index).getSlider().getValue()); };

    ChainControls controls;
    controls[Parameter::input] = knobValue (inputKnob);
    controls[Parameter::shape] = knobValue (shapeKnob);
    controls[Parameter::mode] = static_cast<float> (processor.getModeIndex());
    controls[Parameter::output] = knobValue (driveKnob);
    controls[Parameter::ceiling] = knobValue (ceilingKnob);
    return TransferDisplay::curveInputsFor (controls);
}

juce::String ControlPanel::formatValueText (const juce::Slider& knob) const
{
    auto value = knob.getValue();

    // Snaps tiny values to 0 so that, for example, -0.0004 reads 0.0 dB rather than a signed zero.
    // Positive dB values get a "+": 3.0 shows as "+3.0 dB".
    if (std::abs (value) < 0.0005)
        value = 0.0;

    if (unitOfKnobNamed (knob.getName()) == "dB")
        return (value > 0.0 ? "+" : "") + juce::String (value, 1, false) + " dB";

    // Percent values are rounded to whole numbers, so 49.6 shows as "50%".
    if (std::abs (value) < 0.5)
        value = 0.0;

    return juce::String (std::lround (value)) + "%";
}

juce::String ControlPanel::cleanTypedText (const juce::String& text)
{
    auto cleaned = text;

    // Drops everything from the first "dB" or "%" onward, then spaces and tabs: "+3.5 dB" becomes
    // "+3.5" and "50 %" becomes "50".
    if (const auto unit = cleaned.indexOf ("dB"); unit >= 0)
        cleaned = cleaned.substring (0, unit);

    if (const auto percent = cleaned.indexOfChar ('%'); percent >= 0)
        cleaned = cleaned.substring (0, percent);

    return cleaned.removeCharacters (" \t");
}

void ControlPanel::applyTypedValue (juce::Slider& knob, const juce::String& typedText)
{
    const auto cleaned = cleanTypedText (typedText);

    // Text that holds only a unit or blanks changes nothing; the refresh restores the label's
    // shown value.
    if (cleaned.isEmpty())
    {
        refreshValueLabels();
        return;
    }

    // getDoubleValue reads the leading number, so text that is not numeric gives 0.
    auto value = cleaned.getDoubleValue();

    // "nan" parses as NaN, which would slip through the clamp below as the maximum; it is no
    // number, so it reads as 0 like any other text that is not one.
    if (std::isnan (value))
        value = 0.0;

    // Clamps to the slider's range: on a 0 to 100 slider, "150" becomes 100 and "-5" becomes 0.
    value = value < knob.getMinimum() ? knob.getMinimum() : juce::jmin (knob.getMaximum(), value);

    // Only a real change opens a transaction, so retyping the current value leaves no undo step.
    // The synchronous notification makes the change happen before the transaction closes.
    if (std::abs (knob.getValue() - value) > 1e-9)
    {
        processor.beginUndoTransaction (editValueTransaction);
        knob.setValue (value, juce::sendNotificationSync);
        processor.endUndoTransaction();
    }

    refreshValueLabels();
}

void ControlPanel::refreshValueLabels()
{
    // Each read-out is drawn with the shown power state and the accent colour.
    for (auto& knob : knobs)
        knob.showValue (formatValueText (knob.getSlider()), powerOn, palette.accentColour);
}
