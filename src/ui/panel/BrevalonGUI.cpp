/*
 * Builds the main panel's controls from the knob and segment tables, attaches knobs and power to
 * the processor's parameter tree, and wraps every user change in one of the processor's undo
 * transactions. A knob drag opens a transaction at drag start and closes it at drag end; clicks
 * and typed values open and close one around a single change. A 33 ms timer pulls power, mode,
 * oversampling and meter state back from the processor, because the segment buttons have no
 * attachment and the power button never toggles itself. The value labels are formatted from the
 * knobs and parsed back through cleanTypedText.
 */
#include "ui/panel/BrevalonGUI.h"

#include "common/Parameters.h"
#include "ui/panel/MeterDisplay.h"

#include <cmath>

namespace
{
// One knob's table row: the component name, which unitOfKnobNamed also matches; the parameter it
// attaches to; and the caption painted above it.
struct KnobSpec
{
    const char* componentName;
    Parameter parameter;
    const char* caption;
};

// The knob named "Drive" drives the gain after the curve ("output"); the one labelled OUTPUT on
// screen is "Master".
constexpr KnobSpec knobSpecs[BrevalonGUI::numKnobs] = {
    { "Input", Parameter::input, "" },
    { "Shape", Parameter::shape, "" },
    { "Ceiling", Parameter::ceiling, "CEILING" },
    { "Drive", Parameter::output, "DRIVE" },
    { "Master", Parameter::master, "" },
    { "Mix", Parameter::mix, "MIX" },
    { "Edge", Parameter::edge, "EDGE" },
    { "Low Protect", Parameter::lowProtect, "LOW PROTECT" },
};

/** The unit of the parameter behind a knob, found by the knob's component name or its
    parameter's ID; empty for any other name. */
juce::String unitOfKnobNamed (const juce::String& name)
{
    // Either name matches, so formatValueText can look a unit up from the component name that
    // setupKnob gave the knob; the first match in table order wins.
    for (const auto& knob : knobSpecs)
    {
        const auto& spec = specOf (knob.parameter);

        if (name.equalsIgnoreCase (knob.componentName) || name.equalsIgnoreCase (spec.id))
            return spec.unit;
    }

    return {};
}

struct SegmentSpec
{
    const char* componentName;
    const char* text;
};

// Entries 0 to 2 are the mode choices and 3 to 6 the oversampling choices. The constructor and the
// timer split them at numModeButtons, so within each group the order must follow the parameter's
// choice index.
constexpr SegmentSpec segmentSpecs[BrevalonGUI::numSegmentButtons] = {
    { "Soft", "SOFT" },
    { "Hard", "HARD" },
    { "Punch", "PUNCH" },
    { "Off", "OFF" },
    { "2X", "2X" },
    { "4X", "4X" },
    { "8X", "8X" },
};

constexpr int numModeButtons = 3;

constexpr int timerIntervalMs = 33;

// Names given to the processor's undo transactions, one per kind of user action.
const juce::String editTransaction { "Edit Brevalon" };
const juce::String editValueTransaction { "Edit Brevalon Value" };
const juce::String modeTransaction { "Change Brevalon Mode" };
const juce::String oversamplingTransaction { "Change Oversampling" };
const juce::String powerTransaction { "Toggle Brevalon" };

} // namespace

//==============================================================================
BrevalonGUI::BrevalonGUI (BrevalonAudioProcessor& processorToControl) :
    processor (processorToControl)
{
    for (size_t i = 0; i < segmentButtons.size(); ++i)
        segmentButtons[i].setName (segmentSpecs[i].componentName);

    // Parsed once from the emblem text; may be empty if the text does not parse.
    logoDrawable = createLogoDrawable();

    for (size_t i = 0; i < knobs.size(); ++i)
        setupKnob (knobs[i], knobSpecs[i].componentName);

    for (auto& knob : knobs)
        addAndMakeVisible (knob);

    // Each callback captures its index, so label i always writes to knobs[i]; this relies on
    // valueLabels and knobs sharing the KnobIndex order.
    for (size_t i = 0; i < valueLabels.size(); ++i)
        setupValueLabel (valueLabels[i], [this, i] (const juce::String& text)
                         { applyTypedValue (knobs[i], text); });

    for (size_t i = 0; i < segmentButtons.size(); ++i)
        setupSegmentButton (segmentButtons[i], segmentSpecs[i].text);

    for (auto& button : segmentButtons)
        addAndMakeVisible (button);

    addAndMakeVisible (powerButton);

    auto& tree = processor.getParameterTree();

    // A knob is attached only when the tree holds its parameter ID; otherwise its attachment stays
    // null and the knob moves only locally.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (const auto* id = specOf (knobSpecs[i].parameter).id; tree.getParameter (id) != nullptr)
            knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, knobs[i]);

    if (tree.getParameter (ParameterIds::power) != nullptr)
        powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::power, powerButton);

    for (size_t i = 0; i < segmentButtons.size(); ++i)
    {
        const auto index = static_cast<int> (i);

        // Buttons 0 to 2 select mode 0 to 2. The rest select oversampling after subtracting
        // numModeButtons, so button 5 (4X) selects oversampling index 2.
        if (index < numModeButtons)
            segmentButtons[i].onClick = [this, index]
            { selectMode (index); };
        else
            segmentButtons[i].onClick = [this, index]
            { selectOversampling (index - numModeButtons); };
    }

    // Power uses onPress rather than onClick, so a toggle-state update driven by the attachment
    // does not call togglePower again.
    powerButton.onPress = [this]
    { togglePower(); };

    // Captions hold knob addresses. The panel cannot be copied and the knobs are array members, so
    // these pointers stay valid for the panel's life.
    for (size_t i = 0; i < knobCaptions.size(); ++i)
        knobCaptions[i] = { &knobs[i], knobSpecs[i].caption };

    // Power and the clip display are seeded before the first timer tick, so the first paint shows
    // the processor's state rather than the member defaults.
    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    refreshValueLabels();

    clipDisplay = processor.getClipAmount();

    startTimer (timerIntervalMs);
}

BrevalonGUI::~BrevalonGUI()
{
    // Stopping the timer first means no callback runs while the panel is being torn down.
    // Detaching the member look-and-feels means no knob or button still refers to them.
    stopTimer();

    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);

    for (auto& button : segmentButtons)
        button.setLookAndFeel (nullptr);

    logoDrawable.reset();
}

//==============================================================================
void BrevalonGUI::setupKnob (juce::Slider& knob, const juce::String& knobName)
{
    // This name is what unitOfKnobNamed matches when formatValueText picks a unit.
    knob.setName (knobName);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&knobLookAndFeel);
    // Every value change between drag start and drag end falls into one transaction, so a whole
    // drag undoes as one step.
    knob.onDragStart = [this]
    { processor.beginUndoTransaction (editTransaction); };
    knob.onDragEnd = [this]
    { processor.endUndoTransaction(); };
}

void BrevalonGUI::setupSegmentButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    // Clicks never toggle the segments. Only the timer sets their toggle state, from the
    // processor's mode and oversampling, so the lit segment follows the parameter.
    button.setClickingTogglesState (false);
    button.setLookAndFeel (&segmentLookAndFeel);
}

void BrevalonGUI::setupValueLabel (EditableValueLabel& label, std::function<void (const juce::String&)> callback)
{
    label.onValueEntered = std::move (callback);
    label.setJustificationType (juce::Justification::centred);
    // Editable on a single or double click; losing focus keeps the typed text, so leaving the
    // field commits it.
    label.setEditable (true, true, false);
    // Background and outline are transparent while the label only shows a value and become visible
    // while it is edited.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff181a1e));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffebd0));
    label.setColour (juce::Label::outlineWhenEditingColourId, palette.accentColour.withAlpha (static_cast<juce::uint8> (0xe6)));
    addAndMakeVisible (label);
}

//==============================================================================
void BrevalonGUI::selectChoice (const char* parameterId, int index, const juce::String& transactionName)
{
    const auto current = processor.getPlainParameterValue (parameterId);

    // Clicking the choice already selected does nothing, so no empty undo step is recorded; the
    // tolerance absorbs float error in the plain value of an integer choice.
    if (std::abs (current - static_cast<float> (index)) <= 0.000001f)
        return;

    processor.beginUndoTransaction (transactionName);

    // setValueNotifyingHost takes a normalised value. For a parameter ranging 0 to 3, index 2
    // becomes about 0.667.
    if (auto* parameter = processor.getParameterTree().getParameter (parameterId))
        setAsOneGesture (*parameter, parameter->convertTo0to1 (static_cast<float> (index)));

    processor.endUndoTransaction();
}

void BrevalonGUI::setAsOneGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void BrevalonGUI::selectMode (int index) { selectChoice (ParameterIds::mode, index, modeTransaction); }

void BrevalonGUI::selectOversampling (int index) { selectChoice (ParameterIds::oversampling, index, oversamplingTransaction); }

void BrevalonGUI::togglePower()
{
    processor.beginUndoTransaction (powerTransaction);

    // Reads the processor rather than the panel's powerOn copy, which can lag the parameter by up
    // to one timer tick.
    const auto on = processor.isPowerOn();

    if (auto* parameter = processor.getParameterTree().getParameter (ParameterIds::power))
        setAsOneGesture (*parameter, parameter->convertTo0to1 (on ? 0.0f : 1.0f));

    processor.endUndoTransaction();
}

//==============================================================================
void BrevalonGUI::timerCallback()
{
    // powerOn drives the button's look, the labels' visibility and, through getStyle, every
    // painter.
    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    const auto mode = processor.getModeIndex();

    // Only the button whose index equals the mode index is lit; dontSendNotification keeps these
    // updates from acting as clicks.
    for (int i = 0; i < numModeButtons; ++i)
        segmentButtons[static_cast<size_t> (i)].setToggleState (mode == i, juce::dontSendNotification);

    const auto factor = processor.getOversamplingIndex();

    // Buttons 3 to 6 compare against oversampling index i - 3, so 2X is lit for index 0.
    for (int i = numModeButtons; i < numSegmentButtons; ++i)
        segmentButtons[static_cast<size_t> (i)].setToggleState (factor == i - numModeButtons, juce::dontSendNotification);

    refreshValueLabels();

    // While power is off the clip display is given 0 instead of the meter reading.
    clipDisplay = MeterDisplay::advanceClipDisplay (clipDisplay, powerOn ? readMeters().clipAmount : 0.0f);

    repaint();
}

BrevalonGUI::MeterSnapshot BrevalonGUI::readMeters() const
{
    // A set source supplies every meter value. Otherwise channel 0 is read as left and channel 1
    // as right.
    if (meterSource)
        return meterSource();

    return { processor.getInputLevel (0), processor.getInputLevel (1), processor.getOutputLevel (0), processor.getOutputLevel (1), processor.getClipAmount() };
}

void BrevalonGUI::setMeterSource (std::function<MeterSnapshot()> source) { meterSource = std::move (source); }

TransferDisplay::CurveInputs BrevalonGUI::getCurveInputs() const
{
    // The curve reads the knobs rather than the parameters, so it follows the knob positions. Mode
    // comes from the processor because it has no knob.
    const auto knobValue = [this] (int index)
    { return static_cast<float> (getKnob (index).getValue()); };

    ChainControls controls;
    controls[Parameter::input] = knobValue (inputKnob);
    controls[Parameter::shape] = knobValue (shapeKnob);
    controls[Parameter::mode] = static_cast<float> (processor.getModeIndex());
    controls[Parameter::output] = knobValue (driveKnob);
    controls[Parameter::ceiling] = knobValue (ceilingKnob);
    return TransferDisplay::curveInputsFor (controls);
}

juce::String BrevalonGUI::formatValueText (const juce::Slider& knob) const
{
    auto value = knob.getValue();

    // Values within 0.0005 of zero are shown as 0, and only values above 0 get a plus sign: 3.0
    // shows "+3.0 dB", -6.0 shows "-6.0 dB".
    if (std::abs (value) < 0.0005)
        value = 0.0;

    if (unitOfKnobNamed (knob.getName()) == "dB")
        return (value > 0.0 ? "+" : "") + juce::String (value, 1, false) + " dB";

    if (std::abs (value) < 0.5)
        value = 0.0;

    // Other knobs show a rounded whole number with a percent sign; 42.6 shows "43%".
    return juce::String (std::lround (value)) + "%";
}

juce::String BrevalonGUI::cleanTypedText (const juce::String& text)
{
    // Cuts the text at the first "dB" (case-sensitive) or "%", then drops spaces and tabs, so "
    // -3.5 dB" becomes "-3.5" and "50 %" becomes "50".
    auto cleaned = text;

    if (const auto unit = cleaned.indexOf ("dB"); unit >= 0)
        cleaned = cleaned.substring (0, unit);

    if (const auto percent = cleaned.indexOfChar ('%'); percent >= 0)
        cleaned = cleaned.substring (0, percent);

    return cleaned.removeCharacters (" \t");
}

void BrevalonGUI::applyTypedValue (juce::Slider& knob, const juce::String& typedText)
{
    const auto cleaned = cleanTypedText (typedText);

    // Text with nothing left after cleaning, such as "dB" alone, changes nothing and puts the
    // current value back in the label.
    if (cleaned.isEmpty())
    {
        refreshValueLabels();
        return;
    }

    // getDoubleValue reads the leading number and gives 0 for text that has none.
    auto value = cleaned.getDoubleValue();

    // "nan" parses as NaN, which would slip through the clamp below as the maximum; it is no
    // number, so it reads as 0 like any other text that is not one.
    if (std::isnan (value))
        value = 0.0;

    // Clamped into the knob's range; on a 0 to 100 knob, 150 becomes 100.
    value = value < knob.getMinimum() ? knob.getMinimum() : juce::jmin (knob.getMaximum(), value);

    // Only a real change opens a transaction, so retyping the shown value adds no undo step. The
    // synchronous notification lets the attachment set the parameter before the transaction
    // closes.
    if (std::abs (knob.getValue() - value) > 1e-9)
    {
        processor.beginUndoTransaction (editValueTransaction);
        knob.setValue (value, juce::sendNotificationSync);
        processor.endUndoTransaction();
    }

    // Runs either way, so the label shows the clamped, formatted value instead of the typed text.
    refreshValueLabels();
}

void BrevalonGUI::refreshValueLabels()
{
    for (size_t i = 0; i < valueLabels.size(); ++i)
    {
        auto& label = valueLabels[i];
        const auto text = formatValueText (knobs[i]);

        // A label being edited keeps the user's text; otherwise the timer would overwrite it every
        // tick.
        if (label.getCurrentTextEditor() == nullptr)
            label.setText (text, juce::dontSendNotification);

        // Read-outs are shown only while the panel's copy of power is on.
        label.setVisible (powerOn);
        label.setColour (juce::Label::textColourId, palette.accentColour);
    }
}
