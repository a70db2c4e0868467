#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/Knob.h"
#include "ui/panel/PanelGraphics.h"
#include "ui/panel/PanelPalette.h"
#include "ui/panel/PowerButton.h"
#include "ui/panel/RotaryKnobLookAndFeel.h"
#include "ui/panel/SegmentedButtonLookAndFeel.h"
#include "ui/panel/TransferDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace PanelSegments
{
/** How many names a choice parameter offers: its non-null choices; 0 for the other kinds. */
constexpr int countOf (Parameter parameter) noexcept
{
    int n = 0;
    for (const auto* choice : specOf (parameter).choices)
        n += choice != nullptr ? 1 : 0;
    return n;
}
} // namespace PanelSegments

/** The main control panel: eight knobs, the mode and oversampling selectors, the power button,
    the value read-outs, the meters and the transfer display.

    Message thread only. Borrows the processor, which must outlive the panel. The panel never
    sizes itself: its owner gives it its bounds and every child follows as a proportion of them.
    A 33 ms timer mirrors the processor's power, mode, oversampling and meter state and repaints. */
class ControlPanel : public juce::Component,
                     public juce::Timer
{
public:
    /** Knob order; every loop over the knobs follows it. */
    enum KnobIndex
    {
        inputKnob,
        shapeKnob,
        ceilingKnob,
        driveKnob,
        masterKnob,
        mixKnob,
        edgeKnob,
        lowProtectKnob,
        numKnobs
    };

    /** One segment per choice of "mode" and of "oversampling", in the parameters' choice order. */
    static constexpr int numModeButtons = PanelSegments::countOf (Parameter::mode);
    static constexpr int numOversamplingButtons = PanelSegments::countOf (Parameter::oversampling);

    /** The meter values one frame shows, each 0 ... 1, read once per paint from the processor's
        atomics (or the source set by setMeterSource). */
    struct MeterSnapshot
    {
        float inputLeft = 0.0f;
        float inputRight = 0.0f;
        float outputLeft = 0.0f;
        float outputRight = 0.0f;
        float clipAmount = 0.0f;
    };

    //==============================================================================
    explicit ControlPanel (BrevalonAudioProcessor& processorToControl);
    ~ControlPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Mirrors power, mode, oversampling and the read-outs, moves the clip display and repaints. */
    void timerCallback() override;

    //==============================================================================
    // Click handlers. Mode and oversampling open a transaction only when the choice changes;
    // power always opens one.
    void selectMode (int index);
    void selectOversampling (int index);
    void togglePower();

    //==============================================================================
    // Value read-outs.
    juce::String formatValueText (const juce::Slider& knob) const;
    void applyTypedValue (juce::Slider& knob, const juce::String& typedText);
    static juce::String cleanTypedText (const juce::String& text);
    void refreshValueLabels();

    //==============================================================================
    // What the drawing routines and the tools read.
    const PanelPalette& getPalette() const noexcept { return palette; }
    bool isPowerOnShown() const noexcept { return powerOn; }
    float getClipDisplay() const noexcept { return clipDisplay; }

    /** A line thickness that scales with the panel: max (1, proportion x min (width, height)). */
    float scaledThickness (float proportion) const noexcept { return getStyle().scaledThickness (proportion); }

    /** The palette, the power state shown and the size, for the painters. */
    PanelStyle getStyle() const noexcept { return { &palette, powerOn, getWidth(), getHeight() }; }

    /** What the transfer display draws: the Input, Shape, Drive and Ceiling knob values and the
        processor's mode, mapped as the chain maps them. */
    TransferDisplay::CurveInputs getCurveInputs() const;

    Knob& getKnob (int index) { return knobs[static_cast<size_t> (index)]; }
    const Knob& getKnob (int index) const { return knobs[static_cast<size_t> (index)]; }
    juce::TextButton& getModeButton (int choice) { return modeButtons[static_cast<size_t> (choice)]; }
    juce::TextButton& getOversamplingButton (int choice) { return oversamplingButtons[static_cast<size_t> (choice)]; }
    PowerButton& getPowerButton() noexcept { return powerButton; }
    juce::Rectangle<float> getInputColumn() const noexcept { return inputColumn; }

    /** Where paint puts the two level meters, the centre section and the clip meter; derived
        from the panel's size by rules of their own, close to but not the same as the layout of
        the controls. */
    struct ContentAreas
    {
        juce::Rectangle<float> inputMeter, outputMeter, centreSection, clipMeter;
        juce::Rectangle<float> bottomStrip; // the usable width, below the main part
    };

    ContentAreas getContentAreas() const;

    /** The processor's meter values, or those of the source set by setMeterSource. */
    MeterSnapshot readMeters() const;

    /** Replaces where the meters read from (pictures and tests); an empty function restores the
        processor as the source. */
    void setMeterSource (std::function<MeterSnapshot()> source);

    /** Lets paint keep the fixed parts of the picture in a cached image (the default) or draw
        everything directly on every frame; both give the same pixels. */
    void setFixedLayerCaching (bool shouldCache);

    /** The maker's emblem from the embedded SVG text; empty when the text does not parse. */
    static std::shared_ptr<juce::Drawable> createLogoDrawable();
    static std::shared_ptr<juce::Drawable> createDrawableFromSvgText (const juce::String& svgText);

private:
    void setupKnob (Knob& knob);
    void setupSegmentButton (juce::TextButton& button, const char* choiceName);
    // The parts of resized, in the order it calls them.
    void layoutKnobColumn (juce::Rectangle<float> knobColumn);
    void layoutCentre (juce::Rectangle<float> centre);
    void layoutBottomRow (juce::Rectangle<float> bottom, float usableWidth);
    void layoutMeterKnobs();
    void placeKnob (juce::Component& knob, juce::Rectangle<float> cell);
    void placeValueLabel (EditableValueLabel& label, juce::Rectangle<int> knobBounds, bool shapeVariant);
    void selectChoice (const char* parameterId, int index, const juce::String& transactionName);

    /** A click's change as the host expects it from a user: one begin, the value, one end, so
        that automation recording in touch or latch mode takes it. */
    static void setAsOneGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

    void paintBackdrop (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void paintContents (juce::Graphics& g, PanelGraphics::Parts parts = PanelGraphics::Parts::all);
    void paintKnobCaption (juce::Graphics& g, const Knob& knob);
    void paintBrandBlock (juce::Graphics& g, juce::Rectangle<float> area);

    bool canUseFixedLayer (const juce::Graphics& g) const;
    void updateFixedLayer();

    BrevalonAudioProcessor& processor;
    const PanelPalette palette;

    RotaryKnobLookAndFeel knobLookAndFeel { [this]
                                            { return getStyle(); } };
    SegmentedButtonLookAndFeel segmentLookAndFeel { [this]
                                                    { return getStyle(); } };

    std::array<Knob, numKnobs> knobs;
    std::array<juce::TextButton, numModeButtons> modeButtons;
    std::array<juce::TextButton, numOversamplingButtons> oversamplingButtons;
    PowerButton powerButton;

    // Built without an undo manager: history comes only from the processor's transactions.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    // Written by resized; the painted meters and captions use geometry of their own.
    juce::Rectangle<float> inputColumn, outputColumn, brandArea;

    bool powerOn = true; // the panel's copy of "power", refreshed by the timer
    float clipDisplay = 0.0f; // smoothed clip amount, 0 ... 1
    std::shared_ptr<juce::Drawable> logoDrawable;
    std::function<MeterSnapshot()> meterSource;

    // Backdrop, header and the fixed parts of the contents at the panel's size, drawn for
    // fixedLayerPowerOn; emptied by resized. Message thread only.
    juce::Image fixedLayer;
    bool fixedLayerPowerOn = true;
    bool fixedLayerCaching = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel)
};
