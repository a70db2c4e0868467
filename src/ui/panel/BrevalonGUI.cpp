#include "ui/panel/BrevalonGUI.h"

#include "common/Parameters.h"
#include "ui/panel/BrevalonEmblem.h"
#include "ui/panel/MeterDisplay.h"
#include "ui/panel/PanelGraphics.h"
#include "ui/panel/TransferDisplay.h"

#include <cmath>

namespace
{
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

// Smallest panel whose fixed parts are kept in a cached image, in logical pixels.
constexpr int minimumCachedWidth = 400;
constexpr int minimumCachedHeight = 240;
constexpr int timerIntervalMs = 33;

const juce::String editTransaction { "Edit Brevalon" };
const juce::String editValueTransaction { "Edit Brevalon Value" };
const juce::String modeTransaction { "Change Brevalon Mode" };
const juce::String oversamplingTransaction { "Change Oversampling" };
const juce::String powerTransaction { "Toggle Brevalon" };

int toInt (float value) { return juce::roundToInt (value); }

int truncate (float value) { return static_cast<int> (value); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::plain)); }

} // namespace

//==============================================================================
BrevalonGUI::BrevalonGUI (BrevalonAudioProcessor& processorToControl) :
    processor (processorToControl)
{
    for (size_t i = 0; i < segmentButtons.size(); ++i)
        segmentButtons[i].setName (segmentSpecs[i].componentName);

    logoDrawable = createLogoDrawable();

    for (size_t i = 0; i < knobs.size(); ++i)
        setupKnob (knobs[i], knobSpecs[i].componentName);

    for (auto& knob : knobs)
        addAndMakeVisible (knob);

    for (size_t i = 0; i < valueLabels.size(); ++i)
        setupValueLabel (valueLabels[i], [this, i] (const juce::String& text)
                         { applyTypedValue (knobs[i], text); });

    for (size_t i = 0; i < segmentButtons.size(); ++i)
        setupSegmentButton (segmentButtons[i], segmentSpecs[i].text);

    for (auto& button : segmentButtons)
        addAndMakeVisible (button);

    addAndMakeVisible (powerButton);

    auto& tree = processor.getParameterTree();

    for (size_t i = 0; i < knobs.size(); ++i)
        if (const auto* id = specOf (knobSpecs[i].parameter).id; tree.getParameter (id) != nullptr)
            knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, knobs[i]);

    if (tree.getParameter (ParameterIds::power) != nullptr)
        powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::power, powerButton);

    for (size_t i = 0; i < segmentButtons.size(); ++i)
    {
        const auto index = static_cast<int> (i);

        if (index < numModeButtons)
            segmentButtons[i].onClick = [this, index]
            { selectMode (index); };
        else
            segmentButtons[i].onClick = [this, index]
            { selectOversampling (index - numModeButtons); };
    }

    powerButton.onPress = [this]
    { togglePower(); };

    for (size_t i = 0; i < knobCaptions.size(); ++i)
        knobCaptions[i] = { &knobs[i], knobSpecs[i].caption };

    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    refreshValueLabels();

    clipDisplay = processor.getClipAmount();

    startTimer (timerIntervalMs);
}

BrevalonGUI::~BrevalonGUI()
{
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
    knob.setName (knobName);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&knobLookAndFeel);
    knob.onDragStart = [this]
    { processor.beginUndoTransaction (editTransaction); };
    knob.onDragEnd = [this]
    { processor.endUndoTransaction(); };
}

void BrevalonGUI::setupSegmentButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setClickingTogglesState (false);
    button.setLookAndFeel (&segmentLookAndFeel);
}

void BrevalonGUI::setupValueLabel (EditableValueLabel& label, std::function<void (const juce::String&)> callback)
{
    label.onValueEntered = std::move (callback);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true, true, false);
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

    if (std::abs (current - static_cast<float> (index)) <= 0.000001f)
        return;

    processor.beginUndoTransaction (transactionName);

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

    const auto on = processor.isPowerOn();

    if (auto* parameter = processor.getParameterTree().getParameter (ParameterIds::power))
        setAsOneGesture (*parameter, parameter->convertTo0to1 (on ? 0.0f : 1.0f));

    processor.endUndoTransaction();
}

//==============================================================================
void BrevalonGUI::timerCallback()
{
    powerOn = processor.isPowerOn();
    powerButton.powerOn = powerOn;
    powerButton.repaint();

    const auto mode = processor.getModeIndex();

    for (int i = 0; i < numModeButtons; ++i)
        segmentButtons[static_cast<size_t> (i)].setToggleState (mode == i, juce::dontSendNotification);

    const auto factor = processor.getOversamplingIndex();

    for (int i = numModeButtons; i < numSegmentButtons; ++i)
        segmentButtons[static_cast<size_t> (i)].setToggleState (factor == i - numModeButtons, juce::dontSendNotification);

    refreshValueLabels();

    clipDisplay = MeterDisplay::advanceClipDisplay (clipDisplay, powerOn ? readMeters().clipAmount : 0.0f);

    repaint();
}

BrevalonGUI::MeterSnapshot BrevalonGUI::readMeters() const
{
    if (meterSource)
        return meterSource();

    return { processor.getInputLevel (0), processor.getInputLevel (1), processor.getOutputLevel (0), processor.getOutputLevel (1), processor.getClipAmount() };
}

void BrevalonGUI::setMeterSource (std::function<MeterSnapshot()> source) { meterSource = std::move (source); }

TransferDisplay::CurveInputs BrevalonGUI::getCurveInputs() const
{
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

//==============================================================================
void BrevalonGUI::resized()
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    auto area = juce::Rectangle<float> (0.0f, 0.0f, W, H).reduced (0.022f * W, 0.02f * H);
    const auto A = area.getWidth();

    area.removeFromTop (0.11f * H);
    auto main = area.removeFromTop (0.76f * area.getHeight());
    auto bottom = area;

    auto work = main.reduced (0.0f, 0.009f * H);

    inputColumn = work.removeFromLeft (0.128f * A);
    work.removeFromLeft (0.01f * W);
    outputColumn = work.removeFromRight (0.128f * A);
    work.removeFromRight (0.01f * W);

    // Knob column: Ceiling, Drive and Mix in three cells with two gaps.
    {
        auto knobColumn = work.removeFromRight (0.146f * A);
        auto cells = knobColumn.reduced (0.06f * knobColumn.getWidth(), 0.05f * knobColumn.getHeight());
        const auto gap = 0.045f * cells.getHeight();
        const auto cellHeight = (cells.getHeight() - 2.0f * gap) / 3.0f;

        const auto cell1 = cells.removeFromTop (cellHeight);
        cells.removeFromTop (gap);
        const auto cell2 = cells.removeFromTop (cellHeight);
        cells.removeFromTop (gap);

        placeKnob (knobs[ceilingKnob], cell1);
        placeKnob (knobs[driveKnob], cell2);
        placeKnob (knobs[mixKnob], cells);
    }

    // Centre section: mode buttons and Shape above the transfer display.
    {
        work.removeFromRight (0.008f * W);
        const auto centre = work.reduced (0.01f * W, 0.0f);
        auto inner = centre.reduced (0.04f * centre.getWidth(), 0.08f * centre.getHeight());

        auto modeRow = inner.removeFromTop (0.2f * inner.getHeight());
        const auto rowY = modeRow.getY();
        const auto rowHeight = modeRow.getHeight();
        const auto modeArea = modeRow.removeFromLeft (0.46f * modeRow.getWidth());
        const auto shapeArea = modeRow;

        const auto b = 0.96f * modeArea.getWidth() / 3.0f;
        const auto y = toInt (rowY + 0.56f * rowHeight);
        const auto h = toInt (0.34f * rowHeight);

        segmentButtons[softButton].setBounds (toInt (modeArea.getX()), y, toInt (b), h);
        segmentButtons[hardButton].setBounds (toInt (modeArea.getX() + b), y, toInt (b), h);
        segmentButtons[punchButton].setBounds (toInt (modeArea.getX() + 2.0f * b), y, toInt (0.96f * modeArea.getWidth() - 2.0f * b), h);

        const auto s = juce::jmin (0.72f * rowHeight, 0.22f * shapeArea.getWidth());
        knobs[shapeKnob].setBounds (toInt (shapeArea.getX() + (shapeArea.getWidth() - s) / 2.0f + 0.01f * shapeArea.getWidth()),
                                    toInt (rowY + (rowHeight - s) / 2.0f - 0.2f * rowHeight),
                                    toInt (s),
                                    toInt (s));
    }

    // Bottom row: Edge, Low Protect, the oversampling buttons and the brand block.
    {
        brandArea = bottom.removeFromRight (0.28f * A);
        brandArea = brandArea.reduced (0.02f * brandArea.getWidth(), 0.08f * bottom.getHeight());

        auto row = bottom;
        row.removeFromRight (0.012f * W);
        row.removeFromLeft (0.04f * row.getWidth());
        row.removeFromLeft (0.0048f * W);
        const auto edgeCell = row.removeFromLeft (0.19f * row.getWidth());
        row.removeFromLeft (0.012f * W);
        const auto lowCell = row.removeFromLeft (0.21f * row.getWidth());
        row.removeFromLeft (0.012f * W);
        const auto osRow = row;

        const auto placeInBottomRow = [&bottom] (juce::Component& knob, juce::Rectangle<float> cell, float side)
        {
            knob.setBounds (toInt (cell.getX() + (cell.getWidth() - side) / 2.0f),
                            toInt (bottom.getY() + (bottom.getHeight() - side) / 2.0f),
                            toInt (side),
                            toInt (side));
        };

        placeInBottomRow (knobs[edgeKnob], edgeCell, juce::jmin (0.6f * bottom.getHeight(), 0.88f * edgeCell.getWidth()));
        placeInBottomRow (knobs[lowProtectKnob], lowCell, juce::jmin (0.6f * bottom.getHeight(), 0.68f * lowCell.getWidth()));

        const auto t = 0.8f * osRow.getWidth();
        const auto u = t / 4.0f;
        const auto x0 = osRow.getX() + 0.08f * osRow.getWidth();
        const auto y = toInt (bottom.getY() + 0.5f * bottom.getHeight() - 0.11f * bottom.getHeight());
        const auto h = toInt (0.22f * bottom.getHeight());

        segmentButtons[offButton].setBounds (toInt (x0), y, toInt (u), h);
        segmentButtons[twoXButton].setBounds (toInt (x0 + u), y, toInt (u), h);
        segmentButtons[fourXButton].setBounds (toInt (x0 + 2.0f * u), y, toInt (u), h);
        segmentButtons[eightXButton].setBounds (toInt (x0 + 3.0f * u), y, toInt (t - 3.0f * u), h);
    }

    // Input and Master under their meters share one size, taken from the input column.
    {
        struct MeterKnobArea
        {
            juce::Rectangle<float> inner, rest;
        };

        const auto knobAreaOf = [] (juce::Rectangle<float> column)
        {
            const auto inner = column.reduced (0.16f * column.getWidth(), 0.1f * column.getHeight());
            auto rest = inner;
            rest.removeFromTop (0.11f * rest.getHeight()); // meter title
            rest.removeFromTop (0.72f * rest.getHeight()); // meter
            return MeterKnobArea { inner, rest };
        };

        const auto inputArea = knobAreaOf (inputColumn);
        const auto outputArea = knobAreaOf (outputColumn);
        const auto side = juce::jmin (0.92f * 0.78f * inputArea.rest.getHeight(), 0.92f * inputArea.inner.getWidth());

        const auto placeUnderMeter = [side] (juce::Component& knob, const MeterKnobArea& meterArea)
        {
            const auto k = 0.78f * meterArea.rest.getHeight();
            knob.setBounds (toInt (meterArea.inner.getX() + (meterArea.inner.getWidth() - side) / 2.0f),
                            toInt (meterArea.rest.getY() + 0.18f * meterArea.rest.getHeight() + (k - side) / 2.0f + 0.02f * k),
                            toInt (side),
                            toInt (side));
        };

        placeUnderMeter (knobs[inputKnob], inputArea);
        placeUnderMeter (knobs[masterKnob], outputArea);
    }

    {
        const auto s = juce::jmin (0.08f * H, 0.044f * W);
        powerButton.setBounds (toInt (outputColumn.getX() + 0.5f * outputColumn.getWidth() - 0.5f * s),
                               toInt (outputColumn.getY() - 0.72f * s),
                               toInt (s),
                               toInt (s));
    }

    for (size_t i = 0; i < valueLabels.size(); ++i)
        placeValueLabel (valueLabels[i], knobs[i].getBounds(), i == shapeKnob);

    // The fixed parts follow the size and the knob bounds set above.
    fixedLayer = {};
}

void BrevalonGUI::placeKnob (juce::Component& knob, juce::Rectangle<float> cell)
{
    const auto s = juce::jmin (0.84f * cell.getWidth(), 0.72f * cell.getHeight());
    knob.setBounds (toInt (cell.getX() + (cell.getWidth() - s) / 2.0f),
                    toInt (cell.getY() + (cell.getHeight() - s) / 2.0f - 0.01f * cell.getHeight()),
                    toInt (s),
                    toInt (s));
}

//==============================================================================
void BrevalonGUI::placeValueLabel (EditableValueLabel& label, juce::Rectangle<int> knobBounds, bool shapeVariant)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    const auto shorter = juce::jmin (W, H);
    const auto knobBottom = static_cast<float> (knobBounds.getBottom());

    const auto height = shapeVariant ? std::round (0.033f * H) : std::round (0.03f * H);
    const auto top = shapeVariant ? std::round (knobBottom - juce::jmax (1.0f, 0.0014f * shorter)) : knobBottom;

    label.setBounds (knobBounds.getX(), static_cast<int> (top), knobBounds.getWidth(), static_cast<int> (height));
    label.setFont (boldFont (juce::jmax (1.0f, 0.018f * shorter)));
}

juce::String BrevalonGUI::formatValueText (const juce::Slider& knob) const
{
    auto value = knob.getValue();

    if (std::abs (value) < 0.0005)
        value = 0.0;

    if (unitOfKnobNamed (knob.getName()) == "dB")
        return (value > 0.0 ? "+" : "") + juce::String (value, 1, false) + " dB";

    if (std::abs (value) < 0.5)
        value = 0.0;

    return juce::String (std::lround (value)) + "%";
}

juce::String BrevalonGUI::cleanTypedText (const juce::String& text)
{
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

    if (cleaned.isEmpty())
    {
        refreshValueLabels();
        return;
    }

    auto value = cleaned.getDoubleValue();

    // "nan" parses as NaN, which would slip through the clamp below as the maximum; it is no
    // number, so it reads as 0 like any other text that is not one.
    if (std::isnan (value))
        value = 0.0;

    value = value < knob.getMinimum() ? knob.getMinimum() : juce::jmin (knob.getMaximum(), value);

    if (std::abs (knob.getValue() - value) > 1e-9)
    {
        processor.beginUndoTransaction (editValueTransaction);
        knob.setValue (value, juce::sendNotificationSync);
        processor.endUndoTransaction();
    }

    refreshValueLabels();
}

void BrevalonGUI::refreshValueLabels()
{
    for (size_t i = 0; i < valueLabels.size(); ++i)
    {
        auto& label = valueLabels[i];
        const auto text = formatValueText (knobs[i]);

        if (label.getCurrentTextEditor() == nullptr)
            label.setText (text, juce::dontSendNotification);

        label.setVisible (powerOn);
        label.setColour (juce::Label::textColourId, palette.accentColour);
    }
}

//==============================================================================
std::shared_ptr<juce::Drawable> BrevalonGUI::createLogoDrawable() { return createDrawableFromSvgText (BrevalonEmblem::svgText); }

std::shared_ptr<juce::Drawable> BrevalonGUI::createDrawableFromSvgText (const juce::String& svgText)
{
    if (auto xml = juce::XmlDocument::parse (svgText))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return std::shared_ptr<juce::Drawable> (drawable.release());

    return {};
}

//==============================================================================
void BrevalonGUI::paint (juce::Graphics& g)
{
    // The timer repaints the whole panel every 33 ms in every open editor, yet most of the picture
    // (plate, texture, section panels, titles, scales and captions) changes only with the size and
    // the power state. Drawn afresh it costs most of a frame, text above all: the panel shows more
    // glyph and size pairs than the renderer's glyph cache keeps, so every frame missed it. Those
    // fixed parts are therefore drawn once into an image that each frame copies in, and only the
    // live parts are drawn over it. The live parts never touch a pixel that a fixed part drawn after
    // them would cover, so the picture is the same as that of the direct paint below.
    if (canUseFixedLayer (g))
    {
        updateFixedLayer();
        g.drawImageAt (fixedLayer, 0, 0);
        paintContents (g, PanelGraphics::Parts::liveOnly);
        return;
    }

    paintBackdrop (g);
    paintHeader (g);
    paintContents (g);
}

void BrevalonGUI::setFixedLayerCaching (bool shouldCache)
{
    fixedLayerCaching = shouldCache;
    fixedLayer = {};
}

bool BrevalonGUI::canUseFixedLayer (const juce::Graphics& g) const
{
    // A copied pixel equals a drawn one only where a logical pixel is a device pixel; on a scaled
    // display the panel draws directly. Below the minimum size the proportional layout squeezes the
    // pixel-sized insets of the meters until live and fixed parts overlap.
    return fixedLayerCaching
           && getWidth() >= minimumCachedWidth && getHeight() >= minimumCachedHeight
           && std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f;
}

void BrevalonGUI::updateFixedLayer()
{
    if (fixedLayer.isValid() && fixedLayer.getWidth() == getWidth() && fixedLayer.getHeight() == getHeight() && fixedLayerPowerOn == powerOn)
        return;

    // Software pixels, as the renderer that draws the panel itself uses on every desktop here. The
    // backdrop covers every pixel opaquely, so the layer needs no alpha channel: an opaque image is
    // copied in pixel by pixel, where one with alpha would be blended.
    fixedLayer = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false, juce::SoftwareImageType());
    fixedLayerPowerOn = powerOn;

    juce::Graphics layer (fixedLayer);
    paintBackdrop (layer);
    paintHeader (layer);
    paintContents (layer, PanelGraphics::Parts::fixedOnly);
}

void BrevalonGUI::paintBackdrop (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    g.fillAll (palette.backgroundColour);

    const auto plate = juce::Rectangle<float> (0.0f, 0.0f, W, H).reduced (0.012f * W, 0.012f * H);
    const auto corner = scaledThickness (0.028f);

    PanelGraphics::fillRoundedVerticalGradient (g, plate, corner, palette.plateColour.brighter (0.04f), palette.plateColour.darker (0.15f));

    const auto t = scaledThickness (0.0014f);
    g.setColour (palette.plateOutlineColour);
    g.drawRoundedRectangle (plate, corner, t);
    g.setColour (palette.plateInnerLineColour);
    g.drawRoundedRectangle (plate.reduced (t), juce::jmax (0.0f, corner - t), t);

    // A faint vertical grain; every third line is brighter.
    const auto height = getHeight();
    const auto faint = juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * 0.007f)));
    const auto bright = juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * 0.017f)));

    for (int x = 0; static_cast<float> (x) < W; x += 7)
    {
        g.setColour (x % 21 == 0 ? bright : faint);
        g.fillRect (x, 0, 1, height);
    }
}

void BrevalonGUI::paintHeader (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    const auto hh = 0.12f * H;
    const auto m = 0.12f * hh;
    const auto b = 0.88f * hh;

    g.setColour (powerOn ? palette.textColour : palette.dimTextColour);
    g.setFont (boldFont (juce::jmax (1.0f, 0.48f * b)));
    g.drawFittedText ("BREVALON", 0, toInt (m), toInt (W), toInt (b), juce::Justification::centred, 1);

    const auto s = 0.28f * b;
    g.setColour (powerOn ? palette.accentColour : palette.mutedColour);
    g.setFont (plainFont (juce::jmax (1.0f, 0.62f * s)));
    g.drawFittedText ("PEAK SHAPER & LOUDNESS CLIPPER", 0, toInt (m + b - s), toInt (W), toInt (s), juce::Justification::centred, 1);
}

BrevalonGUI::ContentAreas BrevalonGUI::getContentAreas() const
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    // Vertical bands.
    const auto usableHeight = juce::jmax (0.0f, 0.96f * H);
    const auto header = juce::jmin (usableHeight, 0.11f * H);
    const auto rest = usableHeight - header;
    const auto mainHeight = juce::jmin (rest, 0.76f * rest);
    const auto my = 0.02f * H + header + 6.0f;
    const auto mh = juce::jmax (0.0f, mainHeight - 12.0f);
    const auto by = 0.02f * H + header + mainHeight + 0.005f * H;
    const auto bh = juce::jmax (0.0f, rest - mainHeight - 0.01f * H);

    // Columns.
    const auto A = juce::jmax (0.0f, 0.956f * W);
    const auto x0 = 0.022f * W;
    const auto lw = juce::jmin (A, 0.128f * A);
    const auto gap = juce::jmin (A - lw, 0.01f * W);
    const auto l = A - lw - gap;
    const auto rw = juce::jmin (l, 0.128f * A);
    const auto rightX = x0 + lw + gap + l - rw;

    auto cw = l - rw;
    cw -= juce::jmin (cw, 0.01f * W);
    cw -= juce::jmin (cw, 0.11f * A);
    cw -= juce::jmin (cw, 0.008f * W);
    cw = juce::jmax (0.0f, cw - 0.02f * W);
    const auto cx = x0 + lw + gap + 0.01f * W;

    const auto q = juce::jmax (0.0f, 0.92f * cw);
    const auto v = juce::jmax (0.0f, 0.84f * mh);
    const auto z = juce::jmin (v, 0.18f * v);

    ContentAreas areas;
    areas.inputMeter = { x0, my, lw, mh };
    areas.outputMeter = { rightX, my, rw, mh };
    areas.centreSection = { cx, my, cw, mh };
    areas.clipMeter = { cx + 0.04f * cw + 0.845f * q, my + 0.08f * mh + z + 0.1f * (v - z), 0.16f * q, 0.72f * (v - z) };
    areas.bottomStrip = { x0, by, A, bh };
    return areas;
}

void BrevalonGUI::paintContents (juce::Graphics& g, PanelGraphics::Parts parts)
{
    const auto W = static_cast<float> (getWidth());
    const auto areas = getContentAreas();
    const auto x0 = areas.bottomStrip.getX();
    const auto by = areas.bottomStrip.getY();
    const auto A = areas.bottomStrip.getWidth();
    const auto bh = areas.bottomStrip.getHeight();

    const auto meters = readMeters();

    const auto style = getStyle();

    MeterDisplay::paintLevelMeter (g, style, areas.inputMeter, meters.inputLeft, meters.inputRight, "INPUT", parts);
    MeterDisplay::paintLevelMeter (g, style, areas.outputMeter, meters.outputLeft, meters.outputRight, "OUTPUT", parts);
    TransferDisplay::paintTransferDisplay (g, style, areas.centreSection, getCurveInputs(), parts);
    MeterDisplay::paintClipMeter (g, style, areas.clipMeter, clipDisplay, parts);

    // Captions, the brand block and the oversampling caption are all fixed.
    if (! PanelGraphics::drawsFixed (parts))
        return;

    const auto caption = [this, &g] (int index)
    { paintKnobCaption (g, knobCaptions[static_cast<size_t> (index)], knobs[static_cast<size_t> (index)].getBounds().toFloat()); };

    for (auto index : { inputKnob, ceilingKnob, driveKnob, mixKnob, masterKnob })
        caption (index);

    const auto hasBrandArea = brandArea.getWidth() > 0.0f && brandArea.getHeight() > 0.0f;

    if (hasBrandArea)
        paintBrandBlock (g, brandArea);

    caption (edgeKnob);
    caption (lowProtectKnob);

    // The oversampling caption: both cell widths are fractions of the same width here, so the
    // caption sits a little off the buttons' centre.
    {
        auto u = A;

        if (hasBrandArea)
        {
            u -= juce::jmin (u, brandArea.getWidth());
            u -= juce::jmin (u, 0.012f * W);
        }

        const auto p = juce::jmin (u, 0.04f * u);
        u -= p;
        const auto f19 = 0.19f * u;
        const auto f21 = 0.21f * u;
        const auto g1 = juce::jmin (u, 0.0048f * W);
        u -= g1;
        const auto c1 = juce::jmin (u, f19);
        u -= c1;
        const auto g2 = juce::jmin (u, 0.012f * W);
        u -= g2;
        const auto c2 = juce::jmin (u, f21);
        u -= c2;
        const auto g3 = juce::jmin (u, 0.012f * W);
        u -= g3;
        const auto X = u;

        g.setColour ((powerOn ? palette.textColour : palette.dimTextColour).withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (boldFont (scaledThickness (0.025f)));
        g.drawFittedText ("OVERSAMPLING",
                          truncate (x0 + p + g1 + c1 + g2 + c2 + g3 - 0.09f * X),
                          truncate (by + 0.1f * bh),
                          truncate (X),
                          truncate (0.28f * bh),
                          juce::Justification::centred,
                          1);
    }

    caption (shapeKnob);
}

void BrevalonGUI::paintKnobCaption (juce::Graphics& g, const KnobCaption& caption, juce::Rectangle<float> knobBounds)
{
    if (caption.text.isEmpty())
        return;

    const auto e = 0.13f * knobBounds.getHeight();

    g.setColour (powerOn ? palette.textColour : palette.dimTextColour);
    g.setFont (boldFont (juce::jmax (1.0f, 1.22f * e)));
    g.drawFittedText (caption.text,
                      toInt (knobBounds.getX() - 0.03f * knobBounds.getWidth()),
                      toInt (knobBounds.getY() - e),
                      toInt (1.06f * knobBounds.getWidth()),
                      toInt (e),
                      juce::Justification::centred,
                      1);
}

void BrevalonGUI::paintBrandBlock (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    PanelGraphics::paintSectionPanel (g, getStyle(), area, 0.08f * h);

    if (logoDrawable != nullptr)
    {
        // Drawn at half opacity through a transparency layer as large as the clip; clipping to the
        // emblem's own box first keeps that layer small. The emblem fits inside the box anyway.
        const juce::Rectangle<float> emblemArea { x, y + 0.1f * h, w, 0.8f * h };
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (emblemArea.getSmallestIntegerContainer());
        logoDrawable->drawWithin (g, emblemArea, juce::RectanglePlacement::centred, 0.5f);
    }

    g.setColour (powerOn ? palette.dimTextColour : palette.mutedColour.brighter (0.08f));
    g.setOpacity (0.8f);
    g.setFont (boldFont (juce::jmax (1.0f, 0.52f * 0.36f * h)));
    g.drawFittedText ("OSTREL AUDIO", toInt (x), toInt (y), toInt (w), toInt (h), juce::Justification::centred, 1);
}
